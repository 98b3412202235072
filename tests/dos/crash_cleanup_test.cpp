// Nothing of a player outlives the program that started it, however that
// program ends: a crash, a fatal signal sent from outside, SIGKILL, a
// termination signal it does not handle, exit() without stopping anything.
// A real helper program starts the stand-in player (which cleans up for
// 150 ms on SIGTERM and has a child of its own) and then dies. And the real
// player, mpg123, ends with the program even while the session's supervisor
// is stopped (SIGSTOP) when the program is killed.
#include "support/mp3_maker.h"
#include "support/session_processes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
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

// Starts the helper with a program for its session; gives the helper's pid,
// the session shell's and the supervisor's, and the pipe that lets the
// helper go on.
struct Helper {
    pid_t pid = -1;
    pid_t shell = 0;
    pid_t supervisor = 0;
    int goOn = -1;
};

Helper startHelper(const std::string& command, const std::string& log, const char* how)
{
    Helper helper;
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0)
        return helper;
    helper.pid = fork();
    if (helper.pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        execl(CRASH_HELPER, CRASH_HELPER, command.c_str(), log.c_str(), how, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    close(in[0]);
    FILE* fromHelper = fdopen(out[0], "r");
    if (std::fscanf(fromHelper, "%d %d", &helper.shell, &helper.supervisor) != 2)
        helper.shell = helper.supervisor = 0;
    std::fclose(fromHelper);
    helper.goOn = in[1];
    return helper;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    const auto start = std::chrono::steady_clock::now();
    while (!condition()) {
        if (std::chrono::steady_clock::now() - start > bound)
            return false;
        waitpid(-1, nullptr, WNOHANG);  // what comes to this process
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

std::string commandName(pid_t pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The mpg123 processes of the session, as they run.
std::vector<pid_t> players(pid_t shell)
{
    std::vector<pid_t> found;
    for (pid_t pid : proctest::processesOfSession(shell))
        if (proctest::runs(pid) && commandName(pid) == "mpg123")
            found.push_back(pid);
    return found;
}

// Whatever a cycle leaves, however it ends: the session and the helper's
// supervisor are killed.
struct LeaveNothing {
    const Helper& helper;
    ~LeaveNothing()
    {
        for (pid_t pid : proctest::processesOfSession(helper.shell))
            kill(pid, SIGKILL);
        if (helper.supervisor > 0) {
            kill(helper.supervisor, SIGKILL);
            waitFor([&] { return proctest::processInfo(helper.supervisor).pid == 0; }, 2s);
        }
        if (helper.pid > 0) {
            kill(helper.pid, SIGKILL);
            waitpid(helper.pid, nullptr, 0);
        }
    }
};

TEST_F(ProgramEnds, TheRealPlayerEndsWithTheProgramWhileItsSupervisorIsStopped)
{
    if (std::system("command -v mpg123 >/dev/null && command -v lame >/dev/null") != 0)
        GTEST_SKIP() << "mpg123 or lame is not installed";
    const std::string wav = dir + "/tone.wav", mp3 = dir + "/tone.mp3";
    mp3::writeWav(wav, 3.0);
    ASSERT_TRUE(mp3::encode(wav, mp3, {"-b", "128"}));
    // An output that keeps time and needs no sound device.
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    const std::string log = dir + "/log";
    // The player script notes its start in the log it is given, then
    // becomes mpg123 (the session shell's child), which plays on a loop.
    const std::string command = dir + "/player.sh";
    {
        std::ofstream script(command);
        script << "#!/bin/sh\necho start >\"$1\"\nexec mpg123 -q -o openal --loop -1 '" << mp3 << "'\n";
    }
    ASSERT_EQ(chmod(command.c_str(), 0700), 0);
    for (int cycle = 0; cycle < 10; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        std::filesystem::remove(log);
        Helper helper = startHelper(command, log, "wait");
        const LeaveNothing cleanUp{helper};
        ASSERT_GT(helper.shell, 0) << "the helper started no player";
        ASSERT_TRUE(waitFor([&] { return !players(helper.shell).empty(); }, 5s)) << "mpg123 plays";

        kill(helper.supervisor, SIGSTOP);
        ASSERT_TRUE(waitFor([&] { return proctest::processInfo(helper.supervisor).state == 'T'; }, 5s))
            << "the supervisor is stopped";
        kill(helper.pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(helper.pid, &status, 0), helper.pid);
        helper.pid = -1;
        close(helper.goOn);

        // Bounded look: the player, its session and the supervisor go.
        EXPECT_TRUE(waitFor(
            [&] {
                return proctest::processesOfSession(helper.shell).empty() &&
                       !proctest::runs(helper.supervisor);
            },
            2s))
            << "still there: " << proctest::sessionStates(helper.shell) << " (supervisor "
            << proctest::processInfo(helper.supervisor).state << ")";
    }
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
