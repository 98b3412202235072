// Looking at real processes through /proc: their state, and every process
// that belongs to a player session.
#pragma once

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <vector>

namespace proctest {

struct ProcessInfo {
    pid_t pid = 0;
    char state = '?';  // R, S, T (stopped), Z (zombie), ...
    pid_t ppid = 0;
    pid_t pgrp = 0;
    pid_t session = 0;
};

// The process's record, or none (pid 0) when it does not exist.
inline ProcessInfo processInfo(pid_t pid)
{
    ProcessInfo info;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return info;
    const size_t paren = line.rfind(')');
    if (paren == std::string::npos || paren + 2 >= line.size())
        return info;
    std::istringstream rest(line.substr(paren + 2));
    if (rest >> info.state >> info.ppid >> info.pgrp >> info.session)
        info.pid = pid;
    return info;
}

// Every process, zombies included, in the given session or process group
// (a player session's shell leads both).
inline std::vector<pid_t> processesOfSession(pid_t leader)
{
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    while (dirent* e = proc ? ::readdir(proc) : nullptr) {
        const pid_t pid = pid_t(std::atol(e->d_name));
        if (pid <= 0)
            continue;
        const ProcessInfo info = processInfo(pid);
        if (info.pid && (info.session == leader || info.pgrp == leader))
            found.push_back(pid);
    }
    if (proc)
        ::closedir(proc);
    return found;
}

// Whether the process exists and has not ended (a zombie has).
inline bool runs(pid_t pid)
{
    const ProcessInfo info = processInfo(pid);
    return info.pid != 0 && info.state != 'Z';
}

// The state letters of the live (not zombie) processes of a session.
inline std::string sessionStates(pid_t leader)
{
    std::string states;
    for (pid_t pid : processesOfSession(leader))
        if (const ProcessInfo info = processInfo(pid); info.pid && info.state != 'Z')
            states += info.state;
    return states;
}

// Every live process of the session stopped (T), at least `least` of them.
// A shell that forks with vfork waits in state D while its child is stopped
// before its exec: it cannot run either, so it counts as stopped with it.
inline bool sessionStopped(pid_t leader, size_t least = 1)
{
    const std::string s = sessionStates(leader);
    return s.size() >= least && s.find('T') != std::string::npos &&
           std::all_of(s.begin(), s.end(), [](char c) { return c == 'T' || c == 'D'; });
}

// No live process of the session stopped, at least `least` of them.
inline bool sessionRunning(pid_t leader, size_t least = 1)
{
    const std::string s = sessionStates(leader);
    return s.size() >= least && s.find('T') == std::string::npos;
}

}  // namespace proctest
