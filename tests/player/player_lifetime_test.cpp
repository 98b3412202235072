// How players end under the transport commands, with real processes: the
// stand-in player (tests/support) cleans up for 150 ms on SIGTERM, logs it,
// and has a child of its own.
#include "playback_fixture.h"

#include "support/session_processes.h"


using namespace playertest;

namespace {

const std::string STAND_IN = QUAVERLY_SOURCE_DIR "/tests/support/stand_in_player.sh";

class PlayerLifetimeTest : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        usePlayer(STAND_IN, "'" + log + "' cleans-up");
    }

    std::vector<std::string> logLines(const std::string& kind) const
    {
        std::vector<std::string> lines;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(kind + " ", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    // The pid of the n-th (from 1) stand-in that started.
    pid_t standIn(size_t n) const
    {
        const auto starts = logLines("start");
        if (starts.size() < n)
            return 0;
        std::istringstream line(starts[n - 1]);
        std::string word;
        pid_t pid = 0;
        line >> word >> pid;
        return pid;
    }

    bool cleanedUp(pid_t pid) const
    {
        for (const std::string& line : logLines("cleaned"))
            if (line == "cleaned " + std::to_string(pid))
                return true;
        return false;
    }

    // Pumps until the n-th stand-in has started and its session is the
    // current one (the player may run a moment before that), noting
    // whether two ever ran at once.
    bool standInStarts(size_t n)
    {
        return waitFor([&] {
            int running = 0;
            for (size_t i = 1; standIn(i) != 0; ++i)
                running += proctest::runs(standIn(i));
            twoAtOnce = twoAtOnce || running > 1;
            const pid_t pid = standIn(n);
            if (pid == 0)
                return false;
            const pid_t group = ::getpgid(pid);
            return group < 0 || ULONG(group) == workerHandOver().currentSession().pid;
        });
    }

    std::string log = dir.file("stand-in.log");
    bool twoAtOnce = false;
};

// Each command that ends a track gives the player SIGTERM and the time to
// clean up; when it returns, nothing of the player's session is left.
TEST_F(PlayerLifetimeTest, StopNextPlayFileAndCloseLetThePlayerCleanUpAndLeaveNothing)
{
    struct Case {
        const char* what;
        std::function<void()> act;
        bool playAllGoesOn;
    };
    const Case cases[] = {
        {"Stop", [] { press(ID_STOP); }, false},
        {"Next", [] { press(ID_NEXT); }, true},
        {"Prev", [] { press(ID_PREV); }, true},
        {"Play file", [] { select(1); press(ID_PLAYFILE); }, false},
        {"Play list", [] { press(ID_PLAYLIST); }, true},
        {"Close", [] {}, false},  // the body's end closes the dialog
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(log);
        ULONG session = 0;
        pid_t player = 0;
        withMainDialog([&] {
            addTracks({{"t0.mp3", ""}, {"t1.mp3", ""}});
            press(ID_PLAYLIST);
            ASSERT_TRUE(standInStarts(1));
            session = workerHandOver().currentSession().pid;
            player = standIn(1);
            c.act();
            if (std::string(c.what) != "Close") {
                // The command returned once the player had ended.
                EXPECT_TRUE(cleanedUp(player));
                EXPECT_EQ(proctest::processesOfSession(pid_t(session)), std::vector<pid_t>{});
            }
            if (c.playAllGoesOn || std::string(c.what) == "Play file") {
                EXPECT_TRUE(standInStarts(2));
            }
            endAllPlaying();
        });
        // Closing: the program ends every player as main() does.
        endAllPlaying();
        DosStopAllSessions();
        EXPECT_TRUE(cleanedUp(player));
        EXPECT_EQ(proctest::processesOfSession(pid_t(session)), std::vector<pid_t>{});
        EXPECT_TRUE(childProcesses().empty());
        EXPECT_FALSE(twoAtOnce);
        hwndMain = NULLHANDLE;
    }
}

TEST_F(PlayerLifetimeTest, AShellKilledFromOutsideEndsItsTrackAndThePlayAllGoesOn)
{
    withMainDialog([&] {
        addTracks({{"t0.mp3", ""}, {"t1.mp3", ""}});
        press(ID_PLAYLIST);
        ASSERT_TRUE(standInStarts(1));
        const pid_t session = pid_t(workerHandOver().currentSession().pid);
        ::kill(session, SIGKILL);  // the shell alone; its player plays on for now
        ASSERT_TRUE(standInStarts(2));
        // The orphaned player was stopped as a whole before the next track.
        EXPECT_TRUE(cleanedUp(standIn(1)));
        EXPECT_FALSE(proctest::runs(standIn(1)));
        EXPECT_EQ(proctest::processesOfSession(session), std::vector<pid_t>{});
        EXPECT_FALSE(twoAtOnce);
        EXPECT_TRUE(transportEnabled());
        press(ID_STOP);
    });
}

TEST_F(PlayerLifetimeTest, EndNoticesOfSinglePlaysDoNotPileUp)
{
    usePlayer(dir.file("fake-player"), "");
    withMainDialog([&] {
        addTracks({{"t0.mp3", ""}});
        for (int i = 0; i < 5; ++i) {
            select(0);
            press(ID_PLAYFILE);
            ASSERT_EQ(nextStart(), "t0.mp3");
            finish("t0.mp3");
            ASSERT_TRUE(waitFor([&] { return find("end", "t0.mp3", i + 1).has_value(); }));
        }
        // Only the last single play's notice may still wait on the queue.
        int unread = 0;
        REQUESTDATA request;
        ULONG length;
        void* data;
        BYTE priority;
        waitFor([] { return false; }, 100);
        while (DosReadQueue(terminationQueue(), &request, &length, &data, 0, DCWW_NOWAIT,
                            &priority, 0) == NO_ERROR) {
            DosFreeMem(data);
            ++unread;
        }
        EXPECT_LE(unread, 1);
    });
}

}  // namespace
