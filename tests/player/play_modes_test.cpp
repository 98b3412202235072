// The play modes on the real main dialog with a fake player: a repeated
// list, a repeated track, a shuffled list with Next and Prev along the order
// played, entries removed meanwhile, and no endless failing.
#include "playback_fixture.h"

#include <algorithm>
#include <set>

using namespace playertest;

namespace {

// The fixture's fake player, except that a track with a "<track>.fail" file
// beside it ends at once with exit status 1.
const char* const FAILING_PLAYER = R"SH(#!/bin/sh
for track; do :; done
log=${0%/*}/events
echo "start ${track##*/} $$ $(date +%s%N)" >> "$log"
if [ -e "$track.fail" ]; then echo "end ${track##*/} $$ $(date +%s%N)" >> "$log"; exit 1; fi
while [ ! -e "$track.end" ]; do sleep 0.01; done
rm -f "$track.end"
echo "end ${track##*/} $$ $(date +%s%N)" >> "$log"
)SH";

// Runs the real main dialog with a fake player that can also fail a track at once, and resets both
// play modes after each test, since the modes outlast a play (as the last test checks).
class PlayModesTest : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        // Runs after the base SetUp, so it replaces the script that SetUp wrote and made
        // executable; rewriting the existing file keeps those permission bits, while writing
        // before the base call would let SetUp overwrite it.
        std::ofstream(dir.file("fake-player")) << FAILING_PLAYER;
    }
    void TearDown() override
    {
        // The modes are reset before the base TearDown so that a loop or shuffle set here does not
        // carry into the next test's play.
        setLoopMode(LoopMode::None);
        setShuffle(false);
        PlaybackTest::TearDown();
    }

    void addNumbered(int count)
    {
        // Adds the entries one by one in order, so entry k is "t<k>.mp3" at list index k;
        // select(k) and name(k) in the tests rely on that match.
        for (int k = 0; k < count; ++k)
            addTracks({{name(k), ""}});
    }
    static std::string name(int k) { return "t" + std::to_string(k) + ".mp3"; }
    // The empty marker file makes FAILING_PLAYER log its start and end and exit with status 1
    // straight away, without waiting for a ".end" file.
    void failing(const std::string& track) { std::ofstream(musicDir + "/" + track + ".fail"); }

    std::vector<std::string> listOrder() const
    {
        // Only the first entryCount names are copied, under the playlist lock, so the result is
        // one consistent snapshot in list order.
        std::lock_guard guard(playlistLock());
        return {playlist.fileName.begin(), playlist.fileName.begin() + playlist.entryCount};
    }

    // Plays n tracks through, each to its end; their names in playing order.
    std::vector<std::string> playThrough(int n)
    {
        std::vector<std::string> names;
        // Each pass waits for a new start and then lets that track end; nextStart counts starts,
        // so a repeated track counts again (Track loop gives t0, t0, t0).
        for (int k = 0; k < n; ++k) {
            names.push_back(nextStart());
            finish(names.back());
        }
        return names;
    }
};

// Takes its argument by copy and leaves the caller's order alone. Comparing it with listOrder
// works because the tests use at most six entries, so "t0".."t5" sort in list order; a "t10" would
// sort before "t2".
std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(PlayModesTest, ARepeatedListStartsAgainAtTheTopWithTheEntriesItHoldsThen)
{
    withMainDialog([&] {
        addNumbered(2);
        setLoopMode(LoopMode::Playlist);
        press(ID_PLAYLIST);
        ASSERT_EQ(nextStart(), "t0.mp3");
        addTracks({{"late.mp3", ""}});  // joins the next round, not this one
        finish("t0.mp3");
        ASSERT_EQ(nextStart(), "t1.mp3");
        finish("t1.mp3");
        // The list wraps after t1, and late.mp3, added during that round, is first heard in the
        // next one.
        ASSERT_EQ(nextStart(), "t0.mp3");
        finish("t0.mp3");
        EXPECT_EQ(playThrough(2), (std::vector<std::string>{"t1.mp3", "late.mp3"}));
        ASSERT_EQ(nextStart(), "t0.mp3");
        press(ID_NEXT);
        ASSERT_EQ(nextStart(), "t1.mp3");
        // Turned off, the list ends after its last entry.
        setLoopMode(LoopMode::None);
        finish("t1.mp3");
        ASSERT_EQ(nextStart(), "late.mp3");
        finish("late.mp3");
        // With the loop off, the play-all ends after its last entry, and mostAtOnce of 1 shows
        // that no player overlapped another, across the wrap and Next included.
        ASSERT_TRUE(waitFor(workerEnded));
        EXPECT_EQ(mostAtOnce, 1);
    });
}

TEST_F(PlayModesTest, ARepeatedTrackPlaysAgainWhileNextAndPrevStillMove)
{
    withMainDialog([&] {
        addNumbered(3);
        setLoopMode(LoopMode::Track);
        press(ID_PLAYLIST);
        EXPECT_EQ(playThrough(3), (std::vector<std::string>{"t0.mp3", "t0.mp3", "t0.mp3"}));
        ASSERT_EQ(nextStart(), "t0.mp3");
        press(ID_NEXT);
        ASSERT_EQ(nextStart(), "t1.mp3");
        finish("t1.mp3");
        // A track ending by itself starts again; only Next and Prev leave it.
        ASSERT_EQ(nextStart(), "t1.mp3");
        press(ID_PREV);
        ASSERT_EQ(nextStart(), "t0.mp3");
        press(ID_NEXT);
        ASSERT_EQ(nextStart(), "t1.mp3");
        press(ID_NEXT);
        ASSERT_EQ(nextStart(), "t2.mp3");
        press(ID_NEXT);  // past the last: a repeated track is no repeated list
        ASSERT_TRUE(waitFor(workerEnded));
    });
}

TEST_F(PlayModesTest, AFailedTrackIsNotRepeated)
{
    withMainDialog([&] {
        addNumbered(2);
        failing("t0.mp3");
        setLoopMode(LoopMode::Track);
        press(ID_PLAYLIST);
        // t0 fails at once and, despite the Track loop, is not started again: the play-all moves
        // on to t1, which does repeat.
        ASSERT_EQ(nextStart(), "t0.mp3");
        ASSERT_EQ(nextStart(), "t1.mp3");
        finish("t1.mp3");
        ASSERT_EQ(nextStart(), "t1.mp3");
        press(ID_STOP);
        // Checked without waiting: once the Stop command returns, the worker has already ended.
        EXPECT_TRUE(workerEnded());
        EXPECT_EQ(started(), (std::vector<std::string>{"t0.mp3", "t1.mp3", "t1.mp3"}));
    });
}

TEST_F(PlayModesTest, ARepeatedListOfWhichNoTrackPlaysStopsWithOneMessage)
{
    withMainDialog([&] {
        addNumbered(3);
        for (int k = 0; k < 3; ++k)
            failing(name(k));
        setLoopMode(LoopMode::Playlist);
        ErrorBoxes boxes;
        press(ID_PLAYLIST);
        // All three fail in the first round, so the repeat stops after exactly three starts; the
        // idle below shows that no second round or second box follows.
        ASSERT_TRUE(waitFor([&] { return !boxes.texts().empty(); }));
        ASSERT_TRUE(waitFor(workerEnded));
        idle(300);
        EXPECT_EQ(boxes.texts(), (std::vector<std::string>{
                                     "No track of the list could be played; the repeat has stopped."}));
        EXPECT_EQ(started(), (std::vector<std::string>{"t0.mp3", "t1.mp3", "t2.mp3"}));
        EXPECT_TRUE(transportDisabled());
    });
}

TEST_F(PlayModesTest, ARepeatedListGoesOnWhileSomeTrackOfEachRoundPlays)
{
    withMainDialog([&] {
        addNumbered(2);
        failing("t0.mp3");
        setLoopMode(LoopMode::Playlist);
        ErrorBoxes boxes;
        press(ID_PLAYLIST);
        for (int round = 0; round < 2; ++round) {
            // t0 fails in every round, but t1 plays, so the repeat goes on with no error box.
            ASSERT_EQ(nextStart(), "t0.mp3");
            ASSERT_EQ(nextStart(), "t1.mp3");
            finish("t1.mp3");
        }
        ASSERT_EQ(nextStart(), "t0.mp3");
        press(ID_STOP);
        EXPECT_TRUE(boxes.texts().empty());
    });
}

TEST_F(PlayModesTest, ShuffleVisitsEveryEntryOncePerRoundAndLeavesTheListAsItIs)
{
    withMainDialog([&] {
        addNumbered(6);
        const std::vector<std::string> before = listOrder();
        setShuffle(true);
        setLoopMode(LoopMode::Playlist);
        press(ID_PLAYLIST);
        std::vector<std::vector<std::string>> rounds;
        for (int round = 0; round < 3; ++round)
            rounds.push_back(playThrough(6));
        press(ID_STOP);
        for (const auto& round : rounds)
            EXPECT_EQ(sorted(round), before) << "every entry once per round";
        // Three orders of six entries alike, or all in list order, would be
        // a shuffle that does not shuffle (a chance of one in 720 each).
        EXPECT_FALSE(rounds[0] == rounds[1] && rounds[1] == rounds[2]);
        // Shuffle only changes the playing order; neither the stored list nor the items shown are
        // reordered.
        EXPECT_EQ(listOrder(), before);
        EXPECT_EQ(listItems(), before);
    });
}

TEST_F(PlayModesTest, NextAndPrevMoveAlongTheShuffledOrder)
{
    withMainDialog([&] {
        addNumbered(5);
        setShuffle(true);
        press(ID_PLAYLIST);
        const std::string first = nextStart();
        press(ID_PREV);  // at the first, Prev moves to the second
        const std::string second = nextStart();
        EXPECT_NE(second, first);
        // Prev follows the order already played, so from the second track it returns to the first.
        press(ID_PREV);
        ASSERT_EQ(nextStart(), first);
        press(ID_NEXT);
        ASSERT_EQ(nextStart(), second);
        press(ID_NEXT);
        const std::string third = nextStart();
        press(ID_PREV);
        ASSERT_EQ(nextStart(), second);
        // After Prev, letting the second end goes on to the third already drawn rather than to a
        // new pick.
        finish(second);
        ASSERT_EQ(nextStart(), third);
        finish(third);
        // The rest of the round, each once, then the end.
        std::vector<std::string> all{first, second, third};
        for (const std::string& name : playThrough(2))
            all.push_back(name);
        ASSERT_TRUE(waitFor(workerEnded));
        EXPECT_EQ(sorted(all), listOrder());
    });
}

TEST_F(PlayModesTest, AnEntryRemovedMeanwhileIsSkippedAndClearListEndsThePlayAll)
{
    withMainDialog([&] {
        addNumbered(5);
        setShuffle(true);
        setLoopMode(LoopMode::Playlist);
        press(ID_PLAYLIST);
        const std::string first = nextStart();
        // Remove one that has not played yet, wherever it is in the order.
        const int gone = first == "t3.mp3" ? 4 : 3;
        select(gone);
        WinSendMsg(hwndList, WM_COMMAND, MPFROMSHORT(USHORT(MI_REMOVE)), 0);
        // The removal has taken effect before the current track ends.
        ASSERT_EQ(entryCountSnapshot(), 4);
        finish(first);
        std::vector<std::string> round{first};
        for (const std::string& name : playThrough(3))
            round.push_back(name);
        EXPECT_EQ(sorted(round), listOrder());
        const std::string next = nextStart();  // the second round has begun
        EXPECT_NE(next, name(gone));
        // Clearing the list while a track plays ends the play-all once that track is over, even
        // with the Playlist loop on: five starts in all, four from the first round and one from
        // the second.
        menu(MI_CLEARLIST);
        finish(next);
        ASSERT_TRUE(waitFor(workerEnded));
        idle(300);
        EXPECT_EQ(started().size(), 5u);
    });
}

TEST_F(PlayModesTest, ShuffleSwitchedOnDuringAPlayAllStillPlaysEveryEntryOnce)
{
    withMainDialog([&] {
        addNumbered(6);
        press(ID_PLAYLIST);
        std::vector<std::string> played = playThrough(2);
        EXPECT_EQ(played, (std::vector<std::string>{"t0.mp3", "t1.mp3"}));
        // Switched on after two tracks, shuffle orders only the four not yet played, so every
        // entry still plays exactly once.
        setShuffle(true);
        for (const std::string& name : playThrough(4))
            played.push_back(name);
        ASSERT_TRUE(waitFor(workerEnded));
        EXPECT_EQ(sorted(played), listOrder());
    });
}

TEST_F(PlayModesTest, PlayFilePlaysOnceWhateverTheModes)
{
    withMainDialog([&] {
        addNumbered(2);
        setLoopMode(LoopMode::Track);
        setShuffle(true);
        select(1);
        // Play file starts one track only: neither the Track loop nor shuffle leads to another
        // start, and the mode returns to Idle.
        menu(MI_PLAYFILE);
        ASSERT_EQ(nextStart(), "t1.mp3");
        finish("t1.mp3");
        ASSERT_TRUE(waitFor([] { return mode() == PlayMode::Idle; }));
        idle(1300);
        EXPECT_EQ(started().size(), 1u);
        // The modes outlast the play.
        EXPECT_EQ(transportState().loop, LoopMode::Track);
        EXPECT_TRUE(transportState().shuffle);
    });
}

}  // namespace
