// Looking at real processes through /proc: their state, and every process
// that belongs to a player session.
#pragma once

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

}  // namespace proctest
