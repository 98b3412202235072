// What the tests of tags too large for TagLib share: the title, artist and
// album compared as one value, and how far a fresh process's memory grew
// while it read a file's facts (facts_peak.cpp), with the bound on it.
#pragma once

#include "facts/track_facts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

namespace tagtest {

struct Texts {
    std::string title, artist, album;
    bool operator==(const Texts&) const = default;
};

inline void PrintTo(const Texts& t, std::ostream* out)
{
    *out << "{" << testing::PrintToString(t.title) << ", " << testing::PrintToString(t.artist) << ", "
         << testing::PrintToString(t.album) << "}";
}

inline Texts texts(const TrackFacts& facts) { return {facts.title, facts.artist, facts.album}; }

// The bound on that growth: 2 MiB, and four times as much under
// ThreadSanitizer, whose shadow memory takes several bytes for every byte
// the read touches (its 512 KiB read window among them).
#if defined(__SANITIZE_THREAD__)
inline constexpr long PEAK_BOUND_KIB = 8 * 1024;
#else
inline constexpr long PEAK_BOUND_KIB = 2 * 1024;
#endif

// How far the peak resident size of a fresh process grew while it read the
// facts of path, in KiB, and the title it found. The process reads the
// facts of warm first, so the tag module is loaded before.
struct Peak {
    long growthKiB = -1;
    std::string title;
};

inline Peak factsPeak(const std::string& warm, const std::string& path)
{
    const std::string command = std::string(FACTS_PEAK) + " '" + warm + "' '" + path + "'";
    Peak peak;
    if (FILE* out = ::popen(command.c_str(), "r")) {
        char line[4096] = "";
        if (std::fgets(line, sizeof line, out))
            peak.growthKiB = std::atol(line);
        if (std::fgets(line, sizeof line, out)) {
            peak.title = line;
            if (!peak.title.empty() && peak.title.back() == '\n')
                peak.title.pop_back();
        }
        ::pclose(out);
    }
    return peak;
}

}  // namespace tagtest
