// The processes of one process group as /proc shows them, for tests that
// check that a whole player group is stopped, running or gone.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <vector>

namespace procs {

// The state letter of every live (not zombie) member of the group.
inline std::vector<char> groupStates(pid_t group)
{
    std::vector<char> states;
    DIR* proc = ::opendir("/proc");
    while (dirent* e = proc ? ::readdir(proc) : nullptr) {
        if (std::atoi(e->d_name) <= 0)
            continue;
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;  // ended while we looked
        const size_t paren = line.rfind(')');
        if (paren == std::string::npos)
            continue;
        std::istringstream rest(line.substr(paren + 2));
        char state = '?';
        pid_t ppid = 0, pgrp = 0;
        rest >> state >> ppid >> pgrp;
        if (pgrp == group && state != 'Z')
            states.push_back(state);
    }
    if (proc)
        ::closedir(proc);
    return states;
}

// Every member stopped, and there are at least `least` of them. A shell
// that forks with vfork waits in state D while its child is stopped before
// its exec: it cannot run either, so it counts as stopped with its child.
inline bool allStopped(pid_t group, size_t least = 1)
{
    const std::vector<char> s = groupStates(group);
    return s.size() >= least && std::count(s.begin(), s.end(), 'T') > 0 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c == 'T' || c == 'D'; });
}

// No member stopped, and there are at least `least` of them.
inline bool noneStopped(pid_t group, size_t least = 1)
{
    const std::vector<char> s = groupStates(group);
    return s.size() >= least && std::none_of(s.begin(), s.end(), [](char c) { return c == 'T'; });
}

inline std::string describe(pid_t group)
{
    const std::vector<char> s = groupStates(group);
    return "group " + std::to_string(group) + " states '" + std::string(s.begin(), s.end()) + "'";
}

}  // namespace procs
