// Prints what a state file holds, one fact a line, for the desktop tests:
// state_file_probe FILE. "damaged" and status 1 when it is not one.
#include "shell/state_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::ifstream in(argv[1], std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const std::optional<SessionState> state = decodeStateFile(bytes);
    if (!state) {
        std::puts("damaged");
        return 1;
    }
    std::printf("current %d\nposition %lld\npaused %d\n", state->current,
                static_cast<long long>(state->positionMs), state->paused ? 1 : 0);
    for (const StateEntry& entry : state->entries)
        std::printf("entry %s\n", entry.path.c_str());
    return 0;
}
