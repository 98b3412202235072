// The state file: any bytes are refused or read into a state the program
// can take (entries within the playlist's capacity, each a path without
// NUL, the current entry one of them, a volume in [0, 1], a position not
// below 0); a state read is written back into bytes that read as the same
// state, so nothing read is lost at the next save.
#include "fuzz_support.h"
#include "shell/state_file.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<SessionState> state = decodeStateFile(bytes);
    if (!state)
        return 0;
    FUZZ_CHECK(state->entries.size() <= STATE_FILE_MAX_ENTRIES);
    FUZZ_CHECK(state->current >= -1 && state->current < int(state->entries.size()));
    FUZZ_CHECK(state->positionMs >= 0);
    FUZZ_CHECK(!state->volume || (*state->volume >= 0.0 && *state->volume <= 1.0));
    for (const StateEntry& entry : state->entries) {
        FUZZ_CHECK(!entry.path.empty() && entry.path.find('\0') == std::string::npos);
        FUZZ_CHECK(entry.songName.find('\0') == std::string::npos);
        FUZZ_CHECK(unescapeStateText(escapeStateText(entry.path)) == entry.path);
    }
    const std::optional<SessionState> again = decodeStateFile(encodeStateFile(*state));
    FUZZ_CHECK(again && *again == *state);
    return 0;
}
