// Helper for the crash test: starts a player whose shell has a child of its
// own, prints the player's process group and crashes.
#include "platform/doscalls.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Whether the group has a member besides its leader: the shell's child.
bool groupHasChild(unsigned group)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos || std::stoul(name) == group)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t commEnd = line.rfind(')');
        if (commEnd == std::string::npos || commEnd + 2 > line.size())
            continue;  // the process ended while we looked
        // pid (comm) state ppid pgrp ...
        std::istringstream rest(line.substr(commEnd + 2));
        std::string state;
        unsigned ppid = 0, pgrp = 0;
        if (rest >> state >> ppid >> pgrp && pgrp == group)
            return true;
    }
    return false;
}

}  // namespace

int main()
{
    HQUEUE queue = 0;
    DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\CRASH.QUE");
    STARTDATA start{};
    start.PgmName = "/bin/sh";
    start.PgmInputs = "-c sleep 1000; true";
    start.TermQ = "\\QUEUES\\CRASH.QUE";
    ULONG id = 0;
    PID pid = 0;
    if (DosStartSession(&start, &id, &pid) != NO_ERROR)
        return 3;
    // Crash only once the shell has started its child.
    for (int i = 0; i < 500 && !groupHasChild(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::printf("%u\n", pid);
    std::fflush(stdout);
    std::abort();
}
