// Pausing a player session: the whole process group stops where it stands
// and continues later; the track is not over meanwhile; a paused session
// that is stopped still acts on its SIGTERM.
#include "dos/dos_test_support.h"
#include "support/process_group.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace dostest;
using namespace procs;
namespace fs = std::filesystem;

namespace {

constexpr const char* TERM_QUEUE = "\\QUEUES\\QUAVRLY\\PAUSETEST.QUE";

// A player with a child of its own that notes a SIGTERM before it ends.
const char* const PLAYER_SCRIPT = R"(#!/bin/sh
dir=${0%/*}
trap 'echo cleaned > "$dir/term"; exit 0' TERM
sleep 1000 &
echo $$ > "$dir/ready"
while :; do sleep 0.02; done
)";

class SessionPause : public testing::Test {
protected:
    fs::path dir;
    HQUEUE queue = 0;

    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "quaverly-pause-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        std::ofstream(dir / "player.sh") << PLAYER_SCRIPT;
        fs::permissions(dir / "player.sh", fs::perms::owner_all);
        if (DosCreateQueue(&queue, QUE_FIFO | QUE_CONVERT_ADDRESS, TERM_QUEUE) != NO_ERROR)
            queue = queueByName(TERM_QUEUE);
        ASSERT_NE(queue, 0u);
    }

    void TearDown() override
    {
        DosStopAllSessions();
        while (endNotice(std::chrono::milliseconds(0))) {
        }
        fs::remove_all(dir);
    }

    // Starts the player as the session's leader (exec, so its SIGTERM is
    // not the shell's) and waits until it is ready; gives its group.
    pid_t startPlayer(ULONG& id)
    {
        const std::string inputs = "-c exec '" + (dir / "player.sh").string() + "'";
        STARTDATA sd{};
        sd.PgmName = "/bin/sh";
        sd.PgmInputs = inputs.c_str();
        sd.TermQ = TERM_QUEUE;
        PID pid = 0;
        EXPECT_EQ(DosStartSession(&sd, &id, &pid), NO_ERROR);
        EXPECT_TRUE(eventually([&] { return fs::exists(dir / "ready"); }));
        // The sleeping child runs too once the script has noted itself.
        EXPECT_TRUE(eventually([&] { return groupStates(pid_t(pid)).size() >= 2; }));
        return pid_t(pid);
    }

    std::optional<SESSIONENDNOTICE> endNotice(std::chrono::milliseconds bound)
    {
        std::optional<SESSIONENDNOTICE> notice;
        eventually(
            [&] {
                REQUESTDATA request;
                ULONG length;
                void* data;
                BYTE priority;
                if (DosReadQueue(queue, &request, &length, &data, 0, DCWW_NOWAIT, &priority, 0) !=
                    NO_ERROR)
                    return false;
                notice = *static_cast<SESSIONENDNOTICE*>(data);
                DosFreeMem(data);
                return true;
            },
            bound);
        return notice;
    }
};

TEST_F(SessionPause, PauseStopsTheWholeGroupAndResumeContinuesIt)
{
    ULONG id = 0;
    const pid_t group = startPlayer(id);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(DosPauseSession(id), NO_ERROR);
        EXPECT_TRUE(eventually([&] { return allStopped(group, 2); })) << describe(group);
        // A paused track is not over.
        EXPECT_FALSE(endNotice(std::chrono::milliseconds(200)));
        EXPECT_EQ(DosPauseSession(id), NO_ERROR);  // pausing again changes nothing
        ASSERT_EQ(DosResumeSession(id), NO_ERROR);
        EXPECT_TRUE(eventually([&] { return noneStopped(group, 2); }));
    }
    EXPECT_FALSE(endNotice(std::chrono::milliseconds(100)));
}

TEST_F(SessionPause, StoppingAPausedSessionLetsThePlayerActOnSigterm)
{
    ULONG id = 0;
    const pid_t group = startPlayer(id);
    ASSERT_EQ(DosPauseSession(id), NO_ERROR);
    ASSERT_TRUE(eventually([&] { return allStopped(group, 2); }));

    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), NO_ERROR);
    std::optional<SESSIONENDNOTICE> notice = endNotice(std::chrono::seconds(10));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->idSession, USHORT(id));
    EXPECT_EQ(notice->usResult, 0) << "the player's own exit after its cleanup";
    EXPECT_TRUE(fs::exists(dir / "term"));
    EXPECT_TRUE(eventually([&] { return groupStates(group).empty(); }));
}

TEST_F(SessionPause, EndedOrUnknownSessionsCannotBePausedOrResumed)
{
    ULONG id = 0;
    startPlayer(id);
    ASSERT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), NO_ERROR);
    ASSERT_TRUE(endNotice(std::chrono::seconds(10)));
    for (ULONG session : {id, ULONG(0), ULONG(0xFFFF), ULONG(0x10001)}) {
        SCOPED_TRACE(session);
        EXPECT_EQ(DosPauseSession(session), ERROR_SMG_INVALID_SESSION_ID);
        EXPECT_EQ(DosResumeSession(session), ERROR_SMG_INVALID_SESSION_ID);
    }
}

}  // namespace
