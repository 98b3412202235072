// Nothing of a player outlives the program that started it, however that
// program ends: a crash, a fatal signal sent from outside, SIGKILL, a
// termination signal it does not handle, exit() without stopping anything.
// A real helper program starts the stand-in player (which cleans up for
// 150 ms on SIGTERM and has a child of its own) and then dies.
#include "support/session_processes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Ending {
    const char* how;  // the helper's own way to end
    int sent;         // a signal the test sends it, or 0
};

class ProgramEnds : public testing::TestWithParam<Ending> {
protected:
    void SetUp() override
    {
        // Orphans (the helper's supervisor) come to this process, so the
        // test can see that they end and leave no zombie.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        folder.emplace(TempDir::Stay);
        dir = folder->path();
    }
    void TearDown() override { folder.reset(); }

    std::optional<TempDir> folder;
    std::string dir;
};

bool cleanedUp(const std::string& log)
{
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str().find("cleaned ") != std::string::npos;
}

TEST_P(ProgramEnds, NothingOfThePlayerIsLeftWithinOneSecond)
{
    const Ending ending = GetParam();
    const std::string log = dir + "/log";
    int out[2], in[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(in), 0);
    const pid_t helper = fork();
    if (helper == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        execl(CRASH_HELPER, CRASH_HELPER, QUAVERLY_SOURCE_DIR "/tests/support/stand_in_player.sh",
              log.c_str(), ending.how, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    close(in[0]);
    FILE* fromHelper = fdopen(out[0], "r");
    pid_t shell = 0, supervisor = 0;
    const bool started = std::fscanf(fromHelper, "%d %d", &shell, &supervisor) == 2;
    std::fclose(fromHelper);
    ASSERT_TRUE(started) << "the helper started no player";
    const std::vector<pid_t> session = proctest::processesOfSession(shell);
    ASSERT_GE(session.size(), 3u);  // the shell, the stand-in and its child

    close(in[1]);  // the helper goes on to its end
    if (ending.sent)
        kill(helper, ending.sent);
    int status = 0;
    ASSERT_EQ(waitpid(helper, &status, 0), helper);
    // (A sanitizer's own handler may turn a fatal signal into an exit
    // status of its own.)
    if (ending.sent) {
        EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0))
            << "the helper did not end by the signal";
    }
    const auto ended = std::chrono::steady_clock::now();

    // Bounded look: everything must be gone within a second of the end.
    bool gone = false;
    while (!gone && std::chrono::steady_clock::now() - ended < 1s) {
        waitpid(-1, nullptr, WNOHANG);  // the supervisor, once it is ours
        gone = proctest::processesOfSession(shell).empty() &&
               proctest::processInfo(supervisor).pid == 0;
        if (!gone)
            std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(gone) << "something of the player's session outlived the program by 1 s";
    for (pid_t pid : session)
        EXPECT_FALSE(proctest::runs(pid)) << pid;
    EXPECT_TRUE(cleanedUp(log)) << "the player was not given SIGTERM to clean up";
    for (pid_t pid : proctest::processesOfSession(shell))
        kill(pid, SIGKILL);  // leave nothing behind either way
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, ProgramEnds,
    testing::Values(Ending{"abort", 0}, Ending{"fault", 0}, Ending{"exit", 0},
                    Ending{"wait", SIGKILL}, Ending{"wait", SIGTERM}, Ending{"wait", SIGSEGV},
                    Ending{"wait", SIGBUS}, Ending{"wait", SIGFPE}, Ending{"wait", SIGILL},
                    Ending{"wait", SIGABRT}),
    [](const testing::TestParamInfo<Ending>& info) {
        std::string name = info.param.how;
        if (info.param.sent)
            name += std::string("_") + sigabbrev_np(info.param.sent);
        return name;
    });

}  // namespace
