// What the status line and the time row say about the track that plays, in
// the real main dialog: its name from the tags and its time, ticking once a second while
// it plays and standing still while paused or idle, with a stand-in player
// that plays until the test ends it; and what a player that fails by itself
// leaves there, while the play-all goes on.
#include "player/playback_fixture.h"
#include "resources/texts.h"
#include "support/mp3_maker.h"

#include <QListWidget>


namespace {

using namespace playertest;
using namespace std::chrono_literals;

class NowPlaying : public PlaybackTest {
protected:
    // The distinct texts the status line showed while pred did not hold.
    std::vector<std::string> watchStatus(const std::function<bool()>& pred, int timeoutMs = 10000)
    {
        std::vector<std::string> shown;
        waitFor([&] {
            const std::string now = status();
            if (shown.empty() || shown.back() != now)
                shown.push_back(now);
            return pred();
        }, timeoutMs);
        return shown;
    }
    // The distinct elapsed times the time row showed while pred did not hold.
    std::vector<std::string> watchElapsed(const std::function<bool()>& pred, int timeoutMs = 10000)
    {
        std::vector<std::string> shown;
        waitFor([&] {
            const std::string now = text(ID_ELAPSED);
            if (shown.empty() || shown.back() != now)
                shown.push_back(now);
            return pred();
        }, timeoutMs);
        return shown;
    }
};

TEST_F(NowPlaying, TheTimeTicksOnceASecondWhilePlayingAndStandsStillWhilePausedOrIdle)
{
    // A real MP3 with tags, 3 s long by mpg123's own decoding.
    const std::string wav = dir.file("tone.wav");
    mp3::writeWav(wav, 3.0);
    ASSERT_TRUE(mp3::encode(wav, musicDir + "/tone.mp3",
                            {"-b", "128", "--tt", "Morning Tone", "--ta", "The Band", "--tl", "Dawn"}));
    withMainDialog([&] {
        addTracks({{"tone.mp3", ""}});
        select(0);
        press(ID_PLAYFILE);
        ASSERT_EQ(nextStart(), "tone.mp3");
        const TrackFacts& facts = transportState().track.facts;
        EXPECT_EQ(facts.title, "Morning Tone");
        EXPECT_EQ(facts.artist, "The Band");
        EXPECT_EQ(facts.album, "Dawn");
        ASSERT_TRUE(facts.length);
        EXPECT_NEAR(double(facts.length->count()), 3000.0, 30.0);

        const std::string playing = "Playing \"tone.mp3\" (The Band \u2013 Morning Tone)...";
        // The time row shows every second in turn, none left out and no
        // other text between; the status line holds the playing text alone.
        EXPECT_EQ(text(ID_LENGTH), "0:03");
        const std::vector<std::string> ticks = watchElapsed([&] { return text(ID_ELAPSED) == "0:02"; });
        EXPECT_EQ(ticks, (std::vector<std::string>{"0:00", "0:01", "0:02"}));
        EXPECT_EQ(status(), playing);

        ASSERT_TRUE(pauseTrack());
        EXPECT_EQ(status(), "Paused: " + playing);
        EXPECT_EQ(watchElapsed([] { return false; }, 1500), std::vector<std::string>{"0:02"});
        ASSERT_TRUE(resumeTrack());
        EXPECT_EQ(status(), playing);
        // The time goes on from where it stood, and stops at the length.
        EXPECT_EQ(watchElapsed([&] { return text(ID_ELAPSED) == "0:03"; }),
                  (std::vector<std::string>{"0:02", "0:03"}));
        EXPECT_EQ(watchElapsed([] { return false; }, 1500), std::vector<std::string>{"0:03"});

        press(ID_STOP);
        EXPECT_EQ(status(), IDLE_STATUS_TEXT);
        EXPECT_EQ(text(ID_ELAPSED), "");
        EXPECT_EQ(text(ID_LENGTH), "");
    });
}

// A stand-in player that fails by itself, by the track's name, after
// writing to its standard error; the others play until the test ends them.
const char* const FAILING_PLAYER = R"SH(#!/bin/sh
for track; do :; done
log=${0%/*}/events
name=${track##*/}
echo "start $name $$ $(date +%s%N)" >> "$log"
case $name in
bad*) printf 'decoder 1.0 starting\nerror: cannot decode %s\t(frame 3)\n  \n' "$name" >&2; exit 1 ;;
silent*) exit 2 ;;
killed*) echo "about to go" >&2; kill -KILL $$ ;;
esac
echo "all fine" >&2
while [ ! -e "$track.end" ]; do sleep 0.01; done
rm -f "$track.end"
echo "end $name $$ $(date +%s%N)" >> "$log"
)SH";

TEST_F(NowPlaying, APlayerThatFailsIsNamedWithItsLastErrorLineAndThePlayAllGoesOn)
{
    std::ofstream(dir.file("failing-player")) << FAILING_PLAYER;
    ::chmod(dir.file("failing-player").c_str(), 0755);
    usePlayer(dir.file("failing-player"), "");
    ErrorBoxes boxes;
    std::vector<std::string> shown;
    withMainDialog([&] {
        addTracks({{"first.mp3", ""}, {"bad.mp3", ""}, {"silent.mp3", ""}, {"killed.mp3", ""},
                   {"good.mp3", ""}, {"bad-last.mp3", ""}});
        press(ID_PLAYLIST);
        ASSERT_EQ(nextStart(), "first.mp3");
        // Next ends the player with a signal: Quaverly caused that end, so
        // it is no failure.
        press(ID_NEXT);
        bool goodFinished = false;
        const std::vector<std::string> texts = watchStatus([&] {
            if (!goodFinished && started().size() == 5) {
                finish("good.mp3");
                goodFinished = true;
            }
            return workerEnded();
        }, 20000);
        for (const std::string& text : texts) {
            const size_t dots = text.rfind("...");
            const std::string untimed = dots == std::string::npos ? text : text.substr(0, dots + 3);
            if (shown.empty() || shown.back() != untimed)
                shown.push_back(untimed);
        }
        EXPECT_TRUE(transportDisabled());
    });
    EXPECT_EQ(started(), (std::vector<std::string>{"first.mp3", "bad.mp3", "silent.mp3", "killed.mp3",
                                                   "good.mp3", "bad-last.mp3"}));
    // Each failure was shown in the pause after its track, in turn; the last
    // one stays once the list is over.
    const std::vector<std::string> failures = {
        "Could not play \"bad.mp3\": error: cannot decode bad.mp3 (frame 3)",
        "Could not play \"silent.mp3\" (exit status 2).",
        // The command processor's own word for its killed player comes last.
        "Could not play \"killed.mp3\": Killed",
        "Could not play \"bad-last.mp3\": error: cannot decode bad-last.mp3 (frame 3)",
    };
    std::vector<std::string> failuresShown;
    for (const std::string& text : shown)
        if (text.rfind("Could not play", 0) == 0)
            failuresShown.push_back(text);
    EXPECT_EQ(failuresShown, failures);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), failures.back());
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(NowPlaying, ASingleFileThatFailsLeavesItsLineAndPlayingAgainClearsIt)
{
    std::ofstream(dir.file("failing-player")) << FAILING_PLAYER;
    ::chmod(dir.file("failing-player").c_str(), 0755);
    usePlayer(dir.file("failing-player"), "");
    withMainDialog([&] {
        addTracks({{"bad.mp3", "Bad song"}, {"good.mp3", ""}});
        select(0);
        press(ID_PLAYFILE);
        ASSERT_TRUE(waitFor([] { return mode() == PlayMode::Idle; }));
        EXPECT_EQ(status(), "Could not play \"bad.mp3\": error: cannot decode bad.mp3 (frame 3)");
        EXPECT_FALSE(enabled(ID_STOP));
        select(1);
        press(ID_PLAYFILE);
        ASSERT_EQ(nextStart(), "bad.mp3");
        ASSERT_EQ(nextStart(), "good.mp3");
        EXPECT_EQ(statusWithoutTime(), "Playing \"good.mp3\"...");
        press(ID_STOP);
        EXPECT_EQ(status(), IDLE_STATUS_TEXT);
    });
}

// The entry that plays is marked in the list while it plays or is paused:
// bold, with a mark, and described as playing or paused; the selection is
// left where the user put it, Randomize keeps the mark on its entry, and
// nothing is marked once nothing plays.
TEST_F(NowPlaying, TheEntryThatPlaysIsMarkedInTheListWhileItPlaysOrIsPaused)
{
    withMainDialog([&] {
        addTracks({{"one.mp3", ""}, {"two.mp3", "Song two"}, {"three.mp3", ""}});
        auto* list = static_cast<QListWidget*>(gui::widget(hwndList));
        // The items marked, each as "text: description".
        const auto marked = [list] {
            std::vector<std::string> found;
            for (int i = 0; i < list->count(); ++i) {
                QListWidgetItem* item = list->item(i);
                const bool bold = item->font().bold();
                const QString description = item->data(Qt::AccessibleDescriptionRole).toString();
                if (bold || !item->icon().isNull() || !description.isEmpty())
                    found.push_back(item->text().toStdString() + ": " + description.toStdString() +
                                    (bold && !item->icon().isNull() ? "" : " (not bold with a mark)"));
            }
            return found;
        };
        using Marks = std::vector<std::string>;
        select(1);
        press(ID_PLAYFILE);
        ASSERT_EQ(nextStart(), "two.mp3");
        select(2);
        EXPECT_EQ(marked(), Marks{"Song two: Playing"});
        EXPECT_EQ(querySelection(), 2);
        ASSERT_TRUE(pauseTrack());
        EXPECT_EQ(marked(), Marks{"Song two: Paused"});
        ASSERT_TRUE(resumeTrack());
        EXPECT_EQ(marked(), Marks{"Song two: Playing"});
        // Randomize refills the list: the mark is on the same entry again.
        press(ID_RANDOMIZE);
        EXPECT_EQ(marked(), Marks{"Song two: Playing"});
        press(ID_STOP);
        EXPECT_EQ(marked(), Marks{});

        // A play-all marks each track in turn.
        press(ID_PLAYLIST);
        const std::string first = nextStart();
        EXPECT_EQ(marked(), Marks{std::string(first == "two.mp3" ? "Song two" : first) + ": Playing"});
        press(ID_NEXT);
        const std::string second = nextStart();
        EXPECT_TRUE(waitFor([&] {
            return marked() == Marks{std::string(second == "two.mp3" ? "Song two" : second) + ": Playing"};
        }));
        // The entry that plays removed: nothing is marked.
        for (int i = 0; i < playlist.entryCount; ++i)
            if (playlist.entryId[size_t(i)] == transportState().track.entryId)
                select(i);
        press(ID_REMOVE);
        EXPECT_EQ(marked(), Marks{});
        press(ID_STOP);
    });
}

// An old failure leaves the status line at the next action on the list:
// Clear list, and files added.
TEST_F(NowPlaying, ClearListAndAddedFilesTakeAnOldFailureOffTheStatusLine)
{
    std::ofstream(dir.file("failing-player")) << FAILING_PLAYER;
    ::chmod(dir.file("failing-player").c_str(), 0755);
    usePlayer(dir.file("failing-player"), "");
    const std::string failed = "Could not play \"bad.mp3\": error: cannot decode bad.mp3 (frame 3)";
    const auto failOnce = [&] {
        select(0);
        press(ID_PLAYFILE);
        ASSERT_TRUE(waitFor([] { return mode() == PlayMode::Idle && transportState().failure; }));
        ASSERT_EQ(status(), failed);
    };
    withMainDialog([&] {
        addTracks({{"bad.mp3", ""}});
        failOnce();
        menu(MI_CLEARLIST);
        EXPECT_EQ(status(), IDLE_STATUS_TEXT);

        addTracks({{"bad.mp3", ""}});
        failOnce();
        addTracks({{"good.mp3", ""}});
        EXPECT_EQ(status(), IDLE_STATUS_TEXT);
        EXPECT_FALSE(transportState().failure);
    });
}

}  // namespace
