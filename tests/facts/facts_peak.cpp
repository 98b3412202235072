// Helper for the bounded-tag tests: facts_peak WARM PATH reads the facts of
// WARM (so the tag module is loaded), then those of PATH, and prints how
// many KiB its peak resident size grew while it read PATH, and the title it
// found. A process of its own: nothing it freed before can hide a large
// allocation of the read.
#include "facts/track_facts.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    readTrackFacts(argv[1]);
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";  // the peak starts again from the resident size now
    }
    const long before = statusKiB("VmRSS:");
    const std::optional<TrackFacts> facts = readTrackFacts(argv[2]);
    std::printf("%ld\n%s\n", statusKiB("VmHWM:") - before, facts ? facts->title.c_str() : "");
    return facts ? 0 : 1;
}
