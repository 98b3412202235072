// Helper for the lifetime tests: crash_with_player STAND_IN LOG HOW
// starts the stand-in player (cleans-up mode) in a session, prints the
// session's shell pid and its supervisor's pid once the player runs, and
// when a byte (or the end) comes on its standard input, ends as HOW says,
// never stopping the session itself:
//   abort  abort(), as a failed assertion does
//   fault  a real invalid memory access
//   exit   exit(0), as Qt does when the display connection breaks
//   wait   waits for the test to send it a signal
#include "platform/doscalls.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const std::string how = argv[3];
    HQUEUE queue = 0;
    DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\CRASH.QUE");
    const std::string inputs = std::string("-c '") + argv[1] + "' '" + argv[2] + "' cleans-up track";
    STARTDATA start{};
    start.PgmName = "/bin/sh";
    start.PgmInputs = inputs.c_str();
    start.TermQ = "\\QUEUES\\CRASH.QUE";
    ULONG id = 0;
    PID pid = 0;
    if (DosStartSession(&start, &id, &pid) != NO_ERROR)
        return 3;
    // Go on only once the player has started its child.
    for (int i = 0; i < 1000; ++i) {
        std::ifstream log(argv[2]);
        std::string word;
        if (log >> word && word == "start")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    int supervisor = 0;
    std::sscanf(std::strrchr(line.c_str(), ')') + 1, " %*c %d", &supervisor);
    std::printf("%u %d\n", pid, supervisor);
    std::fflush(stdout);
    char go;
    ssize_t ignored = read(0, &go, 1);
    (void)ignored;

    if (how == "abort")
        std::abort();
    if (how == "fault") {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    if (how == "exit")
        std::exit(0);
    for (;;)
        pause();
}
