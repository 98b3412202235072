// The main dialog's time row on the real widgets, drawn from a transport
// record the test sets as the commands and a driver would: what it shows
// and enables while idle, for a plain player and for a driven one (also on
// a 1024 x 768 screen with a 192-dpi font; see CMakeLists.txt), the
// keys and the volume slider that set the volume, and a position slider
// that shows the record's position again once the user lets go of it.
#include "support/main_dialog_fixture.h"

#include "player/playback.h"
#include "player/transport.h"
#include "playlist/playlist_store.h"

#include <QAccessible>
#include <QLabel>
#include <QSlider>
#include <QTest>

namespace {

using namespace std::chrono_literals;

class TimeRowTest : public MainDialogTest {
protected:
    void TearDown() override
    {
        // Nothing of the made-up record stays for the next test.
        changeTransport([](TransportState& s) { s = TransportState{}; });
        MainDialogTest::TearDown();
    }

    // The first entry plays for `played` of its length (none: not known).
    static void playFirst(bool driven, std::optional<std::chrono::milliseconds> length, PlayClock::duration played)
    {
        changeTransport([&](TransportState& s) {
            s.mode = PlayMode::PlayAll;
            s.track = NowPlaying{0, playlist.entryId[0], playlist.fileName[0], "", "/m/" + playlist.fileName[0],
                                 TrackFacts{"", "", "", length}};
            s.session = 9;
            s.driven = driven;
            s.time = PlayTime{PlayClock::now() - played, {}, {}};
        });
    }

    static LONG arm(ULONG id)
    {
        return LONG(WinSendDlgItemMsg(hwndMain, id, SLM_QUERYSLIDERINFO,
                                      MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), 0));
    }
    static QString help(ULONG id) { return gui::item(hwndMain, id)->toolTip(); }
    static QSlider* slider(ULONG id) { return qobject_cast<QSlider*>(gui::item(hwndMain, id)); }
};

TEST_F(TimeRowTest, TheRowShowsTheRecordAndIsUsableOnlyWhileADrivenPlayerRuns)
{
    struct Case {
        const char* what;
        std::function<void()> state;
        std::string elapsed, length;
        LONG position;
        bool positionEnabled, volumeEnabled;
        QString positionHelp, volumeHelp;
    };
    const QString idleP = "The position can be set while a track plays";
    const QString idleV = "The volume can be set while a track plays";
    const QString plainP = "Quaverly cannot move this player in its track (it can with mpg123 and mpv)";
    const QString plainV = "Quaverly cannot set this player's volume (it can with mpg123 and mpv)";
    const QString drivenP = "Drag to move in the track; Left and Right seek 5 seconds";
    const QString drivenV = "Volume 70 % (Ctrl+Up and Ctrl+Down change it)";
    const Case cases[] = {
        {"idle", [] { changeTransport([](TransportState& s) { s = TransportState{}; s.volume = 0.7; }); },
         "", "", 0, false, false, idleP, idleV},
        {"a plain player", [] { playFirst(false, 200000ms, 50s); }, "0:50", "3:20", 250, false, false, plainP, plainV},
        {"a driven player", [] { playFirst(true, 200000ms, 50s); }, "0:50", "3:20", 250, true, true, drivenP, drivenV},
        {"its length unknown", [] { playFirst(true, std::nullopt, 50s); }, "0:50", "", 0, false, true,
         "The track's length is not known: Left and Right seek 5 seconds", drivenV},
        {"paused", [] {
             playFirst(true, 200000ms, 100s);
             changeTransport([](TransportState& s) { s.paused = true; s.time.hold(PlayClock::now()); });
         }, "1:40", "3:20", 500, true, true, drivenP, drivenV},
        {"between two tracks", [] {
             playFirst(true, 200000ms, 200s);
             changeTransport([](TransportState& s) { s.session = 0; s.driven = false; s.time.hold(PlayClock::now()); });
         }, "3:20", "3:20", 1000, false, false, idleP, idleV},
    };
    withMainDialog([&] {
        addEntry("a.mp3", "", "/m/");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            c.state();
            EXPECT_EQ(text(ID_ELAPSED), c.elapsed);
            EXPECT_EQ(text(ID_LENGTH), c.length);
            EXPECT_EQ(arm(ID_POSITION), c.position);
            EXPECT_EQ(arm(ID_VOLUME), 70);
            EXPECT_EQ(enabled(ID_POSITION), c.positionEnabled);
            EXPECT_EQ(enabled(ID_VOLUME), c.volumeEnabled);
            EXPECT_EQ(help(ID_POSITION), c.positionHelp);
            EXPECT_EQ(help(ID_VOLUME), c.volumeHelp);
        }
        // An hour-long track's times fit their labels, whatever the font.
        playFirst(true, 36000000ms, 3723s);
        for (auto [id, shown] : {std::pair{ID_ELAPSED, "1:02:03"}, std::pair{ID_LENGTH, "10:00:00"}}) {
            auto* label = qobject_cast<QLabel*>(gui::item(hwndMain, id));
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text(), shown);
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()) << shown;
        }
        // Named for assistive technology, whatever they show.
        for (auto [id, name] : {std::pair{ID_POSITION, "Position in the track"}, std::pair{ID_VOLUME, "Volume"}}) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(gui::item(hwndMain, id));
            ASSERT_TRUE(a);
            EXPECT_EQ(a->role(), QAccessible::Slider);
            EXPECT_EQ(a->text(QAccessible::Name), name);
        }
    });
}

// Ctrl+Up and Ctrl+Down anywhere in the dialog, and the volume slider's
// keys, set the volume in steps of 5 %, within 0 to 100 %; for a plain
// player they change nothing.
TEST_F(TimeRowTest, TheKeysAndTheVolumeSliderSetTheVolume)
{
    withMainDialog([&] {
        addEntry("a.mp3", "", "/m/");
        QWidget* window = gui::widget(hwndMain);
        window->activateWindow();
        ASSERT_TRUE(gui::waitUntil([window] { return QApplication::activeWindow() == window; }));
        QWidget* list = gui::widget(hwndList);
        list->setFocus();

        playFirst(false, 200000ms, 1s);
        setPlayerVolume(0.7);
        QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
        EXPECT_EQ(transportState().volume, 0.7) << "a plain player's volume changed";

        playFirst(true, 200000ms, 1s);
        const struct {
            Qt::Key key;
            double volume;
        } steps[] = {{Qt::Key_Up, 0.75}, {Qt::Key_Down, 0.7}, {Qt::Key_Down, 0.65}};
        for (auto step : steps) {
            QTest::keyClick(list, step.key, Qt::ControlModifier);
            EXPECT_DOUBLE_EQ(transportState().volume, step.volume);
            EXPECT_EQ(arm(ID_VOLUME), LONG(std::lround(step.volume * 100)));
        }
        setPlayerVolume(0.98);
        QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
        EXPECT_DOUBLE_EQ(transportState().volume, 1.0);
        setPlayerVolume(0.01);
        QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
        EXPECT_DOUBLE_EQ(transportState().volume, 0.0);

        // The slider's own page keys move it by a tenth.
        setPlayerVolume(0.5);
        QSlider* volume = slider(ID_VOLUME);
        volume->setFocus();
        QTest::keyClick(volume, Qt::Key_PageUp);
        EXPECT_DOUBLE_EQ(transportState().volume, 0.6);
        // Dragged, the volume follows the arm.
        volume->setSliderDown(true);
        volume->setSliderPosition(20);
        EXPECT_DOUBLE_EQ(transportState().volume, 0.2);
        volume->setSliderDown(false);
        EXPECT_DOUBLE_EQ(transportState().volume, 0.2);
    });
    setPlayerVolume(1.0);
}

// While the user drags the position slider, the ticks of the time leave
// its arm alone; let go, it asks for the seek, and when no driver takes it
// the arm is back at the record's position at once.
TEST_F(TimeRowTest, ThePositionSliderShowsTheRecordAgainAfterARefusedSeek)
{
    withMainDialog([&] {
        addEntry("a.mp3", "", "/m/");
        playFirst(true, 100000ms, 25s);
        changeTransport([](TransportState& s) { s.paused = true; s.time.hold(PlayClock::now()); });
        ASSERT_EQ(arm(ID_POSITION), 250);
        QSlider* position = slider(ID_POSITION);
        position->setSliderDown(true);
        position->setSliderPosition(800);
        changeTransport([](TransportState& s) { s.volume = 0.5; });  // the view redraws
        EXPECT_EQ(arm(ID_POSITION), 800);
        position->setSliderDown(false);
        // No driver runs session 9 here: the seek is refused.
        EXPECT_EQ(arm(ID_POSITION), 250);
        EXPECT_EQ(text(ID_ELAPSED), "0:25");
    });
    setPlayerVolume(1.0);
}

}  // namespace
