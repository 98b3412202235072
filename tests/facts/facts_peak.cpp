// Helper for the bounded-tag tests: facts_peak WARM PATH reads the facts of
// WARM (so the tag module is loaded), then those of PATH, and prints how
// many KiB its peak resident size grew while it read PATH, and the title it
// found. A process of its own: nothing it freed before can hide a large
// allocation of the read.
#include "facts/track_facts.h"
#include "support/process_memory.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    readTrackFacts(argv[1]);
    memtest::restartPeak();
    const long before = memtest::statusKiB("VmRSS:");
    const std::optional<TrackFacts> facts = readTrackFacts(argv[2]);
    std::printf("%ld\n%s\n", memtest::statusKiB("VmHWM:") - before, facts ? facts->title.c_str() : "");
    return facts ? 0 : 1;
}
