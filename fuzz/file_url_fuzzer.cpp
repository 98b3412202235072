// The file-URL codec on any bytes: the strict reading never names a path
// the lenient one does not; every path either reads comes back from its
// encoding in both modes; and any absolute path without NUL survives
// encode and decode byte for byte.
#include "fuzz_support.h"
#include "platform/file_url.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using fileurl::Mode;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const auto strict = fileurl::decode(bytes, Mode::Strict);
    const auto lenient = fileurl::decode(bytes, Mode::Lenient);
    if (strict) {
        FUZZ_CHECK(lenient == strict);
        FUZZ_CHECK(!strict->empty() && strict->front() == '/');
        FUZZ_CHECK(strict->find('\0') == std::string::npos);
    }
    for (const auto& path : {strict, lenient}) {
        if (!path || path->empty() || path->front() != '/' || path->find('\0') != std::string::npos)
            continue;
        const std::string url = fileurl::encode(*path);
        FUZZ_CHECK(fileurl::decode(url, Mode::Strict) == path);
        FUZZ_CHECK(fileurl::decode(url, Mode::Lenient) == path);
    }

    std::string path = "/" + std::string(bytes);
    for (char& c : path)
        if (c == '\0')
            c = '0';
    const std::string url = fileurl::encode(path);
    for (unsigned char c : url)
        FUZZ_CHECK(c > 0x20 && c < 0x7f);
    FUZZ_CHECK(fileurl::decode(url, Mode::Strict) == path);
    FUZZ_CHECK(fileurl::decode(url, Mode::Lenient) == path);
    return 0;
}
