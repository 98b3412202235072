// How much memory this process holds, from /proc/self/status, and the peak
// started again from what it holds now: for tests and benchmarks that
// measure what one piece of work takes.
#pragma once

#include <cstring>
#include <fstream>
#include <string>

namespace memtest {

// A size field of /proc/self/status ("VmRSS:", "VmHWM:") in KiB, or -1.
inline long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return -1;
}

// The peak resident size (VmHWM) starts again from the resident size now.
inline void restartPeak()
{
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
}

}  // namespace memtest
