// The children of the calling process, running or unreaped: from the
// kernel's list where it keeps one (Linux 3.5 with checkpoint/restore
// support), else from every process's parent in /proc.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace dos {

// Every process whose parent is the calling (single-threaded) process,
// from /proc/PID/stat. Also the fallback for kernels without the list.
inline std::vector<pid_t> childrenByParentScan()
{
    std::vector<pid_t> pids;
    const pid_t self = getpid();
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        const pid_t pid = pid_t(std::atol(entry->d_name));
        if (pid <= 0)
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
        FILE* stat = std::fopen(path, "re");
        if (!stat)
            continue;
        char line[1024];
        const bool read = std::fgets(line, sizeof line, stat) != nullptr;
        std::fclose(stat);
        // The name in parentheses may hold anything: the fields follow the
        // last ")".
        const char* paren = read ? std::strrchr(line, ')') : nullptr;
        char state;
        long ppid;
        if (paren && std::sscanf(paren + 1, " %c %ld", &state, &ppid) == 2 && ppid == self)
            pids.push_back(pid);
    }
    if (proc)
        closedir(proc);
    return pids;
}

// The kernel's list of the calling thread's children; false when the
// kernel keeps none.
inline bool childrenFromKernelList(std::vector<pid_t>& pids)
{
    const std::string path = "/proc/self/task/" + std::to_string(gettid()) + "/children";
    FILE* list = std::fopen(path.c_str(), "re");
    if (!list)
        return false;
    long pid;
    while (std::fscanf(list, "%ld", &pid) == 1)
        pids.push_back(pid_t(pid));
    std::fclose(list);
    return true;
}

inline std::vector<pid_t> children()
{
    std::vector<pid_t> pids;
    if (childrenFromKernelList(pids))
        return pids;
    return childrenByParentScan();
}

}  // namespace dos
