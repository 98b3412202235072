// A Quaverly that crashes takes its players with it.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <thread>

namespace {

TEST(CrashCleanup, PlayersDieWithACrashedProgram)
{
    FILE* helper = ::popen(CRASH_HELPER, "r");
    ASSERT_NE(helper, nullptr);
    unsigned group = 0;
    const bool noted = std::fscanf(helper, "%u", &group) == 1;
    const int status = ::pclose(helper);
    ASSERT_TRUE(noted) << "the helper started no player";
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) >= 128))
        << "the helper was meant to crash";

    // The group may take a moment to disappear: a bounded wait, not a timing test.
    bool gone = false;
    for (int i = 0; i < 300 && !gone; ++i) {
        gone = ::kill(-pid_t(group), 0) != 0 && errno == ESRCH;
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!gone)
        ::kill(-pid_t(group), SIGKILL);  // leave nothing behind either way
    EXPECT_TRUE(gone) << "the player's process group outlived the crash";
}

}  // namespace
