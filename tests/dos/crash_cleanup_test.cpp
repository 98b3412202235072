// A Quaverly that crashes takes its players with it.
#include "platform/doscalls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// The death test runs again in a new process; it inherits the name chosen
// by the first one.
std::string groupFile()
{
    const std::string mine = "/tmp/quaverly-crash-group-" + std::to_string(::getpid());
    ::setenv("QUAVERLY_CRASH_NOTE", mine.c_str(), 0);
    return ::getenv("QUAVERLY_CRASH_NOTE");
}

// Starts a player whose shell has a child of its own, notes the group and
// crashes.
[[noreturn]] void startPlayerAndCrash(const std::string& noteTo)
{
    HQUEUE queue = 0;
    DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\CRASH.QUE");
    const std::string inputs = "-c sleep 1000; true";
    STARTDATA start{};
    start.PgmName = "/bin/sh";
    start.PgmInputs = inputs.c_str();
    start.TermQ = "\\QUEUES\\CRASH.QUE";
    ULONG id = 0;
    PID pid = 0;
    if (DosStartSession(&start, &id, &pid) != NO_ERROR)
        std::_Exit(3);
    if (FILE* f = std::fopen(noteTo.c_str(), "w")) {
        std::fprintf(f, "%u\n", pid);
        std::fclose(f);
    }
    std::abort();
}

TEST(CrashCleanup, PlayersDieWithACrashedProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string note = groupFile();
    std::remove(note.c_str());
    EXPECT_DEATH(startPlayerAndCrash(note), "");

    unsigned group = 0;
    FILE* f = std::fopen(note.c_str(), "r");
    ASSERT_NE(f, nullptr) << "the crashing program noted no player";
    ASSERT_EQ(std::fscanf(f, "%u", &group), 1);
    std::fclose(f);
    std::remove(note.c_str());
    // The group may take a moment to disappear; a bounded wait, not a timing test.
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = ::kill(-pid_t(group), 0) != 0 && errno == ESRCH;
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!gone)
        ::kill(-pid_t(group), SIGKILL);  // leave nothing behind either way
    EXPECT_TRUE(gone);
}

}  // namespace
