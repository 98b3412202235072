// Playlist files: any bytes read as a playlist give paths a playlist line can
// hold; the paths a playlist can hold come back from a save and a load
// exactly, in order.
#include "fuzz_support.h"
#include "playlist/playlist_file_format.h"

#include <string>
#include <vector>

FUZZ_IN_WORK_DIRECTORY()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    fuzz::putFile("any.lst", bytes);
    const auto any = readPlaylistFile("any.lst");
    FUZZ_CHECK(any.has_value());
    for (const std::string& path : any->paths) {
        FUZZ_CHECK(!path.empty() && path.size() <= 254);
        FUZZ_CHECK(path.find_first_of("\n\r\x1A") == std::string::npos);
    }

    // The input's lines, as far as a playlist line holds them.
    std::vector<std::string> paths;
    std::string line;
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        if (i == bytes.size() || bytes[i] == '\n') {
            if (!line.empty() && line.size() <= 254)
                paths.push_back(line);
            line.clear();
        } else if (bytes[i] != '\r' && bytes[i] != '\x1A') {
            line.push_back(bytes[i]);
        }
    }
    std::string error;
    FUZZ_CHECK(writePlaylistFile("round.lst", paths, error));
    const auto back = readPlaylistFile("round.lst");
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(back->paths == paths);
    FUZZ_CHECK(back->skippedLines == 0);
    return 0;
}
