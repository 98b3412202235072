// The settings file: any bytes read as a settings file give fields that
// reach the shell whole (no NUL) and within their line limits; texts the
// settings dialog can hold come back from a write and a read exactly.
#include "fuzz_support.h"
#include "shell/settings.h"

#include <string>

namespace {

// The texts a settings field can hold: no line break, Ctrl-Z or NUL.
std::string fieldText(std::string_view bytes, std::size_t longest)
{
    std::string text;
    for (char c : bytes)
        if (c != '\n' && c != '\r' && c != '\x1A' && c != '\0' && text.size() < longest)
            text.push_back(c);
    return text;
}

}  // namespace

FUZZ_IN_WORK_DIRECTORY()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);

    // Any bytes as the settings file.
    fuzz::putFile("any.ini", input.rest());
    Settings read;
    readSettingsFile("any.ini", read, true);
    FUZZ_CHECK(read.playerPath.find('\0') == std::string::npos);
    FUZZ_CHECK(read.playerParams.find('\0') == std::string::npos);
    FUZZ_CHECK(read.playerPath.size() <= 255 && read.playerParams.size() <= 99);

    // A round trip of what the dialog writes.
    const std::uint8_t pathLength = input.byte();
    const std::uint8_t paramsLength = input.byte();
    std::int32_t delay = 0;
    for (int i = 0; i < 4; ++i)
        delay = std::int32_t(std::uint32_t(delay) << 8 | input.byte());
    const std::string path = fieldText(input.take(pathLength), 254);
    const std::string params = fieldText(input.take(paramsLength), 98);
    FUZZ_CHECK(writeSettingsFile("round.ini", path, params, delay));
    Settings back;
    back.playerPath = "unchanged";
    readSettingsFile("round.ini", back, true);
    FUZZ_CHECK(back.playerPath == path);
    FUZZ_CHECK(back.playerParams == params);
    FUZZ_CHECK(back.logoDelayMs == delay);
    return 0;
}
