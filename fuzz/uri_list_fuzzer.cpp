// Dropped URI lists from raw bytes: every object is a well-formed drag item,
// and a local path of any bytes, percent-encoded into a file: URI with a
// query or a fragment after it, comes back byte for byte.
#include "fuzz_support.h"
#include "platform/pm/uri_list.h"

#include <string>

namespace {

std::string percentEncoded(std::string_view path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
            c == '.' || c == '-' || c == '_') {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const pm::DraggedObject& object : pm::objectsFromUriList(bytes)) {
        const bool file = object.mechanism == "<DRM_OS2FILE,DRF_UNKNOWN>";
        FUZZ_CHECK(file || object.mechanism == "<DRM_UNKNOWN,DRF_UNKNOWN>");
        FUZZ_CHECK(object.sourceName.find('/') == std::string::npos);
        FUZZ_CHECK(object.containerName.empty() || object.containerName.back() == '/');
    }

    const std::string path = "/" + std::string(bytes);
    const char* tails[] = {"", "?x", "#t=1", "#t=1?x", "?x#y"};
    const std::string uri = "file://" + percentEncoded(path) + tails[size % 5];
    const auto objects = pm::objectsFromUriList(uri + "\r\n");
    FUZZ_CHECK(objects.size() == 1);
    FUZZ_CHECK(objects[0].mechanism == "<DRM_OS2FILE,DRF_UNKNOWN>");
    FUZZ_CHECK(objects[0].containerName + objects[0].sourceName == path);
    return 0;
}
