// The fixture of the session tests: a temporary directory with a fake
// player script that records what it was given, a termination queue, and
// ways to start sessions and read their end notices.
#pragma once

#include "support/recorded_args.h"
#include "support/session_processes.h"
#include "support/temp_dir.h"
#include "dos/dos_test_support.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace sessiontest {

using namespace dostest;
namespace fs = std::filesystem;


inline const char* const PLAYER_SCRIPT = R"(#!/bin/sh
# player.sh MODE TAG [ARG...]: records its arguments, descriptors and
# environment under TAG, then in mode "exit" exits with status ARG, and in
# mode "wait" starts a grandchild and waits until it is killed.
dir=$(dirname "$0")
mode=$1
tag=$2
for a in "$@"; do printf '%s\0' "$a"; done > "$dir/$tag.args"
fds=$(cd /proc/$$/fd && readlink 0 1 2 *)
printf '%s\n' "$fds" > "$dir/$tag.fds"
printf '%s' "${QUAVERLY_TEST_ENV-}" > "$dir/$tag.env"
case $mode in
exit)
    exit "$3" ;;
wait)
    sleep 1000 &
    printf '%s %s\n' "$$" "$!" > "$dir/$tag.tmp"
    mv "$dir/$tag.tmp" "$dir/$tag.ready"
    wait ;;
esac
)";

inline const char* const TERM_QUEUE = "/test/sessions/end.que";

// One shell word that hands the exact bytes on: 'text', each ' as '\''.
inline std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}


// True when the process no longer runs (gone, or a zombie nobody reaped yet).
inline bool processEnded(pid_t pid)
{
    return !proctest::runs(pid);
}

// True once this process has no child at all, running or unreaped. A
// session's supervisor and its guard finish their exit just after they
// have reported the session's end, and are reaped then: the look waits a
// little for that, and reaps nothing itself.
inline bool noChildLeft()
{
    return eventually([] {
        siginfo_t info{};
        return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD;
    }, std::chrono::milliseconds(2000));
}

// What an end notice said.
struct Ended {
    USHORT session;
    USHORT result;
    bool operator==(const Ended&) const = default;
    friend void PrintTo(const Ended& e, std::ostream* os)
    {
        *os << "{session " << e.session << ", result " << e.result << "}";
    }
};

inline Ended notice(ULONG id, USHORT result) { return {USHORT(id), result}; }

class Sessions : public testing::Test {
protected:
    HQUEUE queue = 0;
    fs::path dir;
    std::string lastErrorTail;  // of the last notice nextNotice read
    std::optional<TempDir> tempDir;  // the current directory while the test runs

    void SetUp() override
    {
        tempDir.emplace();
        dir = tempDir->path();
        std::ofstream(dir / "player.sh") << PLAYER_SCRIPT;
        fs::permissions(dir / "player.sh", fs::perms::owner_all);
        if (DosCreateQueue(&queue, QUE_FIFO | QUE_CONVERT_ADDRESS, TERM_QUEUE) != NO_ERROR)
            queue = queueByName(TERM_QUEUE);
        ASSERT_NE(queue, 0u);
    }

    void TearDown() override
    {
        DosStopAllSessions();
        while (nextNotice(0ms)) {
        }
        tempDir.reset();
    }

    std::string player(const std::string& mode, const std::string& tag) const
    {
        return (dir / "player.sh").string() + " " + mode + " " + tag;
    }

    APIRET start(const std::string& command, ULONG* id, PID* pid = nullptr,
                 const char* program = "/bin/sh", std::optional<PlayerChannel> channelKind = {},
                 int* channel = nullptr)
    {
        std::string inputs = "-c " + command;
        char objectBuffer[256] = {};
        STARTDATA sd{};
        sd.Length = 60;
        sd.Related = SSF_RELATED_CHILD;
        sd.FgBg = SSF_FGBG_BACK;
        sd.PgmTitle = "Quaverly: Playing...";
        sd.PgmName = program;
        sd.PgmInputs = inputs.c_str();
        sd.TermQ = TERM_QUEUE;
        sd.InheritOpt = SSF_INHERTOPT_PARENT;
        sd.PgmControl = SSF_CONTROL_MINIMIZE;
        sd.ObjectBuffer = objectBuffer;
        sd.ObjectBuffLen = sizeof objectBuffer;
        PID ignored = 0;
        if (channelKind)
            return DosStartDrivenSession(&sd, *channelKind, id, pid ? pid : &ignored, channel);
        return DosStartSession(&sd, id, pid ? pid : &ignored);
    }

    // The next end notice, waiting at most `bound` for it.
    std::optional<Ended> nextNotice(std::chrono::milliseconds bound = 10s)
    {
        std::optional<Ended> result;
        eventually(
            [&] {
                REQUESTDATA request;
                ULONG length;
                void* data;
                BYTE priority;
                if (DosReadQueue(queue, &request, &length, &data, 0, DCWW_NOWAIT, &priority, 0) !=
                    NO_ERROR)
                    return false;
                EXPECT_EQ(request.ulData, 0u);
                EXPECT_GE(length, sizeof(SESSIONENDNOTICE));
                EXPECT_LE(length, sizeof(SESSIONENDNOTICE) + SESSION_ERROR_TAIL_MAX);
                auto* n = static_cast<SESSIONENDNOTICE*>(data);
                result = Ended{n->idSession, n->usResult};
                lastErrorTail = std::string(sessionErrorTail(data, length));
                DosFreeMem(data);
                return true;
            },
            bound);
        return result;
    }

    // The stand-in player (tests/support) in the given mode, logging to "log".
    std::string standIn(const std::string& mode) const
    {
        return shellQuoted(QUAVERLY_SOURCE_DIR "/tests/support/stand_in_player.sh") + " " +
               shellQuoted((dir / "log").string()) + " " + mode + " /music/track.mp3";
    }

    // The stand-in's pid and its child's, once it has started.
    std::pair<pid_t, pid_t> standInStarted()
    {
        EXPECT_TRUE(eventually([&] { return readFile(dir / "log").find("start ") != std::string::npos; }));
        std::istringstream log(readFile(dir / "log"));
        std::string word;
        pid_t player = 0, child = 0;
        log >> word >> player >> child;
        return {player, child};
    }

    bool standInCleanedUp() const { return readFile(dir / "log").find("cleaned ") != std::string::npos; }

    // The pids of a "wait" player and its grandchild, once it is ready.
    std::pair<pid_t, pid_t> waitReady(const std::string& tag)
    {
        fs::path ready = dir / (tag + ".ready");
        EXPECT_TRUE(eventually([&] { return fs::exists(ready); }));
        pid_t player = 0, grandchild = 0;
        std::istringstream(readFile(ready)) >> player >> grandchild;
        return {player, grandchild};
    }
};

}  // namespace sessiontest
