// Playing on the real main dialog with a fake player: the order of a
// play-all, Next, Prev, Stop in each state, one player at a time, edits of
// the list while it plays, a player that cannot run, and closing.
#include "playback_fixture.h"

#include "resources/texts.h"

using namespace playertest;

namespace {

TEST_F(PlaybackTest, PlaysEveryEntryInOrderWithAPauseAfterEachTrack)
{
    withMainDialog([&] {
        addTracks({{"t0.mp3", "Song zero"}, {"t1.mp3", ""}, {"t2.mp3", ""}});
        press(ID_PLAYLIST);
        EXPECT_TRUE(transportEnabled());
        const char* const texts[] = {"Playing \"t0.mp3\" (Song zero)...", "Playing \"t1.mp3\"...",
                                     "Playing \"t2.mp3\"..."};
        for (int k = 0; k < 3; ++k) {
            const std::string name = "t" + std::to_string(k) + ".mp3";
            ASSERT_EQ(nextStart(), name);
            EXPECT_EQ(statusWithoutTime(), texts[k]);
            finish(name);
        }
        ASSERT_TRUE(waitFor(workerEnded));
        EXPECT_TRUE(transportDisabled());
        EXPECT_TRUE(enabled(ID_PLAYLIST));
        EXPECT_EQ(status(), IDLE_STATUS_TEXT);  // nothing plays any more
        for (int k = 0; k < 2; ++k) {
            auto end = find("end", "t" + std::to_string(k) + ".mp3");
            auto next = find("start", "t" + std::to_string(k + 1) + ".mp3");
            ASSERT_TRUE(end && next);
            EXPECT_GE(next->ns - end->ns, 995'000'000LL) << "pause after track " << k;
        }
        idle(300);
        EXPECT_EQ(started().size(), 3u);
        EXPECT_EQ(mostAtOnce, 1);
    });
}

TEST_F(PlaybackTest, NextAndPrevMoveThroughTheList)
{
    withMainDialog([&] {
        addTracks({{"t0.mp3", ""}, {"t1.mp3", ""}, {"t2.mp3", ""}, {"t3.mp3", ""}});
        press(ID_PLAYLIST);
        ASSERT_EQ(nextStart(), "t0.mp3");
        press(ID_PREV);  // on the first entry Prev moves on, as Next does
        EXPECT_TRUE(stoppedSoon("t0.mp3"));
        ASSERT_EQ(nextStart(), "t1.mp3");
        press(ID_PREV);  // from entry k to entry k - 1
        ASSERT_EQ(nextStart(), "t0.mp3");
        press(ID_NEXT);
        press(ID_NEXT);  // several Next presses during one track move by one
        ASSERT_EQ(nextStart(), "t1.mp3");
        finish("t1.mp3");
        ASSERT_EQ(nextStart(), "t2.mp3");
        press(ID_PREV);
        press(ID_PREV);  // 2 - 2 = 0, where nothing more is taken off: entry 1
        ASSERT_EQ(nextStart(), "t1.mp3");
        press(ID_PREV);
        press(ID_PREV);  // 1 - 2 = -1, which stays: entry 0
        ASSERT_EQ(nextStart(), "t0.mp3");
        press(ID_STOP);
        EXPECT_TRUE(workerEnded());
        EXPECT_EQ(mostAtOnce, 1);
    });
}

TEST_F(PlaybackTest, NextOnTheLastEntryEndsThePlayAllAsItsEndDoes)
{
    withMainDialog([&] {
        addTracks({{"t0.mp3", ""}, {"t1.mp3", "Last"}});
        press(ID_PLAYLIST);
        ASSERT_EQ(nextStart(), "t0.mp3");
        finish("t0.mp3");
        ASSERT_EQ(nextStart(), "t1.mp3");
        press(ID_NEXT);
        ASSERT_TRUE(waitFor(workerEnded));
        EXPECT_TRUE(stoppedSoon("t1.mp3"));
        EXPECT_TRUE(transportDisabled());
        EXPECT_EQ(status(), IDLE_STATUS_TEXT);
        EXPECT_EQ(started().size(), 2u);
    });
}

TEST_F(PlaybackTest, StopDuringATrackEndsItAndThePlayAll)
{
    withMainDialog([&] {
        addTracks({{"t0.mp3", ""}, {"t1.mp3", ""}});
        press(ID_PLAYLIST);
        ASSERT_EQ(nextStart(), "t0.mp3");
        press(ID_STOP);  // returns once the worker has ended
        EXPECT_TRUE(workerEnded());
        EXPECT_TRUE(stoppedSoon("t0.mp3"));
        EXPECT_TRUE(transportDisabled());
        EXPECT_EQ(status(), IDLE_STATUS_TEXT);
        idle(1500);
        EXPECT_EQ(started().size(), 1u);
    });
}

TEST_F(PlaybackTest, StopBetweenTracksStartsNothingMore)
{
    withMainDialog([&] {
        addTracks({{"t0.mp3", ""}, {"t1.mp3", ""}});
        // During the pause after a track.
        press(ID_PLAYLIST);
        ASSERT_EQ(nextStart(), "t0.mp3");
        finish("t0.mp3");
        ASSERT_TRUE(waitFor([&] { return find("end", "t0.mp3").has_value(); }));
        const auto trackEnded = std::chrono::steady_clock::now();
        press(ID_STOP);
        // The pause would hold Stop until a second after the track's end;
        // the stop request ends it at once instead.
        EXPECT_LT(std::chrono::steady_clock::now() - trackEnded, std::chrono::milliseconds(900));
        EXPECT_TRUE(workerEnded());
        EXPECT_TRUE(transportDisabled());
        EXPECT_EQ(status(), IDLE_STATUS_TEXT);

        // Play list again plays from the first entry. Stop while the worker
        // waits for the main dialog to take its next track's notice: the
        // main thread serves nothing for longer than the pause, so the
        // notice is pending when Stop comes. Stop drops it unserved (no beep,
        // no playing text) and returns, and that track never starts.
        press(ID_PLAYLIST);
        ASSERT_EQ(nextStart(), "t0.mp3");
        finish("t0.mp3");
        ASSERT_TRUE(waitFor([&] { return find("end", "t0.mp3", 2).has_value(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        press(ID_STOP);
        EXPECT_TRUE(workerEnded());
        EXPECT_EQ(status(), IDLE_STATUS_TEXT);
        EXPECT_TRUE(transportDisabled());
        idle(1500);
        EXPECT_EQ(started(), (std::vector<std::string>{"t0.mp3", "t0.mp3"}));
    });
}

TEST_F(PlaybackTest, PlayListWhileAWorkerRunsEndsItFirst)
{
    withMainDialog([&] {
        addTracks({{"t0.mp3", ""}, {"t1.mp3", ""}, {"t2.mp3", ""}});
        press(ID_PLAYLIST);
        ASSERT_EQ(nextStart(), "t0.mp3");
        finish("t0.mp3");
        ASSERT_EQ(nextStart(), "t1.mp3");
        const TID first = workerHandOver().workerThread();
        press(ID_PLAYLIST);
        EXPECT_TRUE(stoppedSoon("t1.mp3"));
        EXPECT_TRUE(waitFor([&] {
            TID tid = first;
            return DosWaitThread(&tid, DCWW_NOWAIT) != ERROR_INTERRUPT;
        }));
        ASSERT_EQ(nextStart(), "t0.mp3");
        // The stopped session's end notice does not cut the new track short.
        idle(1500);
        EXPECT_FALSE(wasStopped("t0.mp3"));
        EXPECT_EQ(started().size(), 3u);
        finish("t0.mp3");
        ASSERT_EQ(nextStart(), "t1.mp3");
        finish("t1.mp3");
        ASSERT_EQ(nextStart(), "t2.mp3");
        finish("t2.mp3");
        ASSERT_TRUE(waitFor(workerEnded));
        EXPECT_TRUE(transportDisabled());
        EXPECT_EQ(started(), (std::vector<std::string>{"t0.mp3", "t1.mp3", "t0.mp3", "t1.mp3", "t2.mp3"}));
        EXPECT_EQ(mostAtOnce, 1);
    });
}

TEST_F(PlaybackTest, PlayFileAndPlayListEndEachOther)
{
    withMainDialog([&] {
        addTracks({{"t0.mp3", ""}, {"t1.mp3", "One"}, {"t2.mp3", ""}});

        // Play file during a play-all ends the play-all.
        press(ID_PLAYLIST);
        ASSERT_EQ(nextStart(), "t0.mp3");
        select(2);
        press(ID_PLAYFILE);
        EXPECT_TRUE(stoppedSoon("t0.mp3"));
        EXPECT_TRUE(waitFor(workerEnded));  // ended by the kill; it unwinds after
        ASSERT_EQ(nextStart(), "t2.mp3");
        EXPECT_EQ(playlist.selectedIndex, 2);
        EXPECT_EQ(statusWithoutTime(), "Playing \"t2.mp3\"...");
        EXPECT_TRUE(enabled(ID_STOP));
        EXPECT_FALSE(enabled(ID_NEXT));
        EXPECT_FALSE(enabled(ID_PREV));
        EXPECT_EQ(mode(), PlayMode::Single);
        // A single file that ends by itself leaves things as Stop does, and
        // nothing follows it.
        finish("t2.mp3");
        EXPECT_TRUE(waitFor([&] { return mode() == PlayMode::Idle; }));
        EXPECT_EQ(status(), IDLE_STATUS_TEXT);
        EXPECT_FALSE(enabled(ID_STOP));
        idle(1500);
        EXPECT_EQ(started().size(), 2u);

        // Play list while a single file plays ends the file.
        press(ID_PLAYFILE);
        ASSERT_EQ(nextStart(), "t2.mp3");
        press(ID_PLAYLIST);
        EXPECT_TRUE(stoppedSoon("t2.mp3"));
        ASSERT_EQ(nextStart(), "t0.mp3");
        EXPECT_TRUE(transportEnabled());

        // Play file again, then Stop playing from the context menu.
        select(1);
        press(ID_PLAYFILE);
        ASSERT_EQ(nextStart(), "t1.mp3");
        EXPECT_TRUE(stoppedSoon("t0.mp3"));
        EXPECT_EQ(statusWithoutTime(), "Playing \"t1.mp3\" (One)...");
        menu(MI_STOPPLAYING);
        EXPECT_TRUE(stoppedSoon("t1.mp3"));
        EXPECT_EQ(status(), IDLE_STATUS_TEXT);
        EXPECT_FALSE(enabled(ID_STOP));
        EXPECT_EQ(mode(), PlayMode::Idle);

        // Play file with nothing selected does nothing.
        WinSendDlgItemMsg(hwndMain, ID_PLAYLISTBOX, LM_SELECTITEM, MPFROMSHORT(1), FALSE);
        menu(MI_PLAYFILE);
        idle(300);
        EXPECT_EQ(started().size(), 5u);
        EXPECT_EQ(mostAtOnce, 1);
    });
}

TEST_F(PlaybackTest, StopAfterASingleFileShowsIdleAndDisablesStop)
{
    withMainDialog([&] {
        addTracks({{"t0.mp3", ""}});
        select(0);
        press(ID_PLAYFILE);
        ASSERT_EQ(nextStart(), "t0.mp3");
        EXPECT_TRUE(enabled(ID_STOP));
        press(ID_STOP);
        EXPECT_TRUE(stoppedSoon("t0.mp3"));
        EXPECT_EQ(status(), IDLE_STATUS_TEXT);
        EXPECT_FALSE(enabled(ID_STOP));
        // Stop playing with no single file playing does nothing.
        setStatusText("unchanged");
        menu(MI_STOPPLAYING);
        EXPECT_EQ(status(), "unchanged");
    });
}

// One Stop click is one change of the record, straight to idle: the views
// (buttons, status line, media controls, notifications) redraw once, and
// never from a half-stopped state. Whatever the worker was doing, and also
// when its next track's notice waits for this thread.
TEST_F(PlaybackTest, AStopChangesTheRecordOnceStraightToIdle)
{
    struct Case {
        const char* what;
        std::function<void()> reach;  // leaves something playing
    };
    const Case cases[] = {
        {"play-all, during a track",
         [this] {
             press(ID_PLAYLIST);
             ASSERT_EQ(nextStart(), "t0.mp3");
         }},
        {"play-all, in the pause after a track",
         [this] {
             press(ID_PLAYLIST);
             ASSERT_EQ(nextStart(), "t0.mp3");
             finish("t0.mp3");
             // The worker's notice of the end has been taken: it pauses.
             ASSERT_TRUE(waitFor([] { return !transportState().playerRuns(); }));
             EXPECT_EQ(mode(), PlayMode::PlayAll);
         }},
        {"play-all, the next track's notice waiting",
         [this] {
             press(ID_PLAYLIST);
             ASSERT_EQ(nextStart(), "t0.mp3");
             finish("t0.mp3");
             ASSERT_TRUE(waitFor([] { return !transportState().playerRuns(); }));
             // This thread serves nothing for longer than the pause, so the
             // worker's next notice is pending when Stop comes.
             std::this_thread::sleep_for(std::chrono::milliseconds(1500));
         }},
        {"single play",
         [this] {
             select(0);
             press(ID_PLAYFILE);
             ASSERT_EQ(nextStart(), "t0.mp3");
             EXPECT_EQ(mode(), PlayMode::Single);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        withMainDialog([&] {
            addTracks({{"t0.mp3", ""}, {"t1.mp3", ""}});
            c.reach();
            if (HasFatalFailure())
                return;
            std::vector<TransportState> changes;
            const int view =
                subscribeTransport([&](const TransportState& s) { changes.push_back(s); });
            press(ID_STOP);
            unsubscribeTransport(view);
            ASSERT_EQ(changes.size(), 1u);
            EXPECT_EQ(changes[0].mode, PlayMode::Idle);
            EXPECT_FALSE(changes[0].playerRuns());
            EXPECT_EQ(changes[0].track.index, -1);
            EXPECT_TRUE(workerEnded());
            EXPECT_TRUE(transportDisabled());
        });
        hwndMain = NULLHANDLE;
        endAllPlaying();
        startsSeen = 0;
        std::filesystem::remove(dir.file("events"));
    }
}

TEST_F(PlaybackTest, EditsDuringAPlayAllNeverPlayAnEmptiedSlot)
{
    withMainDialog([&] {
        addTracks({{"t0.mp3", ""}, {"t1.mp3", ""}, {"t2.mp3", ""}});
        press(ID_PLAYLIST);
        ASSERT_EQ(nextStart(), "t0.mp3");
        select(2);
        press(ID_REMOVE);  // two entries left: the list now ends after t1
        finish("t0.mp3");
        ASSERT_EQ(nextStart(), "t1.mp3");
        finish("t1.mp3");
        ASSERT_TRUE(waitFor(workerEnded));
        EXPECT_TRUE(transportDisabled());

        press(ID_PLAYLIST);
        ASSERT_EQ(nextStart(), "t0.mp3");
        menu(MI_CLEARLIST);
        finish("t0.mp3");
        ASSERT_TRUE(waitFor(workerEnded));
        EXPECT_TRUE(transportDisabled());
        idle(300);
        EXPECT_EQ(started(), (std::vector<std::string>{"t0.mp3", "t1.mp3", "t0.mp3"}));
    });
}

TEST_F(PlaybackTest, AnEmptyListPlaysNothingAndEndsWithTheTransportDisabled)
{
    ErrorBoxes boxes;
    withMainDialog([&] {
        addTracks({{"t0.mp3", ""}});
        select(0);
        press(ID_REMOVE);
        ASSERT_TRUE(enabled(ID_PLAYLIST));  // Remove leaves Play list enabled
        press(ID_PLAYLIST);
        ASSERT_TRUE(waitFor(workerEnded));
        EXPECT_TRUE(transportDisabled());
        EXPECT_EQ(status(), IDLE_STATUS_TEXT);
        idle(300);
        EXPECT_TRUE(started().empty());
    });
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(PlaybackTest, APlayerThatCannotRunIsReportedOnceAndNothingPlays)
{
    ErrorBoxes boxes;
    const std::string missing = dir.file("no such player");
    withMainDialog([&] {
        addTracks({{"t0.mp3", ""}, {"t1.mp3", ""}});
        usePlayer(missing, "");

        press(ID_PLAYLIST);
        ASSERT_TRUE(waitFor([&] { return workerEnded() && !boxes.texts().empty(); }));
        idle(300);
        ASSERT_EQ(boxes.texts().size(), 1u);
        EXPECT_EQ(boxes.texts()[0], "The player \"" + missing + "\" was not found, rc=2");
        EXPECT_TRUE(transportDisabled());
        EXPECT_EQ(status(), IDLE_STATUS_TEXT);

        select(0);
        press(ID_PLAYFILE);  // the box is shown before this returns
        ASSERT_EQ(boxes.texts().size(), 2u);
        EXPECT_EQ(boxes.texts()[1], boxes.texts()[0]);
        EXPECT_FALSE(enabled(ID_STOP));
        EXPECT_EQ(status(), IDLE_STATUS_TEXT);

        // An executable file the shell still cannot run.
        const std::string broken = dir.file("broken-player");
        std::ofstream(broken) << "#!/no/such/interpreter\n";
        ::chmod(broken.c_str(), 0755);
        usePlayer(broken, "");
        press(ID_PLAYLIST);
        ASSERT_TRUE(waitFor([&] { return workerEnded() && boxes.texts().size() == 3; }));
        idle(300);
        ASSERT_EQ(boxes.texts().size(), 3u);
        EXPECT_EQ(boxes.texts()[2], "The player \"" + broken + "\" could not be run, exit status 127");
        EXPECT_TRUE(transportDisabled());
        EXPECT_EQ(status(), IDLE_STATUS_TEXT);
        EXPECT_TRUE(started().empty());
    });
}

TEST_F(PlaybackTest, ClosingLeavesNoPlayerProcess)
{
    withMainDialog([&] {
        addTracks({{"t0.mp3", ""}, {"t1.mp3", ""}});
        press(ID_PLAYLIST);
        ASSERT_EQ(nextStart(), "t0.mp3");
    });
    DosStopAllSessions();
    EXPECT_TRUE(childProcesses().empty());
    EXPECT_TRUE(stoppedSoon("t0.mp3"));
    // The worker finds the main dialog gone and starts nothing more. (With
    // the dialog gone nobody takes its notices, so the record is set back
    // by whoever ends the program: runQuaverlyToTheEnd ends all playing.)
    ASSERT_TRUE(waitFor([] {
        TID tid = workerHandOver().workerThread();
        return DosWaitThread(&tid, DCWW_NOWAIT) != ERROR_INTERRUPT;
    }));
    EXPECT_EQ(started().size(), 1u);
    EXPECT_TRUE(childProcesses().empty());
}

}  // namespace
