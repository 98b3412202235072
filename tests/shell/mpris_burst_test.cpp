// The media controls on a private session bus, called as a desktop would:
// a burst of OpenUri calls that the full playlist refuses is answered at
// once, call by call, and told to the user in one box, never in boxes
// stacked over each other.
#include "player/transport.h"
#include "playlist/playlist_store.h"
#include "resources/app_identity.h"
#include "resources/texts.h"
#include "support/main_dialog_fixture.h"
#include "support/private_bus.h"

#include <QAbstractButton>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <set>
#include <sys/wait.h>

namespace {

// Every message box that shows: its text, and the most open at once. Each
// box is held open at least holdMs and until holdWhile() turns false (at
// most 10 s), onBox runs when it shows (inside its own loop, as everything
// does while a box is open), then it is closed. A call answered while a box
// is still held open was not kept waiting for that box, however slowly the
// machine runs.
class Boxes {
public:
    explicit Boxes(int holdMs) : holdMs_(holdMs)
    {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            int open = 0;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                ++open;
                if (box->property("noted").toBool())
                    continue;  // (a new box may take a closed one's address)
                box->setProperty("noted", true);
                texts_.push_back(box->text().toStdString());
                QPointer<QMessageBox> held(box);
                auto since = std::make_shared<QElapsedTimer>();
                since->start();
                auto* closer = new QTimer(box);
                closer->setInterval(5);
                QObject::connect(closer, &QTimer::timeout, [this, held, since] {
                    const bool holding = holdWhile && holdWhile() && since->elapsed() < 10000;
                    if (since->elapsed() < holdMs_ || holding)
                        return;
                    if (held && !held->buttons().isEmpty()) {
                        ++closed_;
                        held->buttons().front()->click();
                    }
                });
                closer->start();
                if (onBox)
                    onBox(texts_.size() - 1);
            }
            mostAtOnce_ = std::max(mostAtOnce_, open);
            open_ = open;
        });
        timer_.start();
    }
    std::function<void(size_t)> onBox;
    std::function<bool()> holdWhile;
    size_t shown() const { return texts_.size(); }
    int closed() const { return closed_; }
    const std::string& text(size_t i) const { return texts_[i]; }
    int mostAtOnce() const { return mostAtOnce_; }
    bool open() const { return open_ > 0; }

private:
    int holdMs_;
    QTimer timer_;
    std::vector<std::string> texts_;
    int mostAtOnce_ = 0;
    int open_ = 0;
    int closed_ = 0;
};

// The answers to a burst of calls, as they come: how long each took, and
// how many boxes had been closed when it came.
struct Answers {
    std::vector<qint64> ms;
    std::vector<int> boxesClosed;
    std::vector<QString> errors;
};

class MprisBurstTest : public MainDialogTest {};

TEST_F(MprisBurstTest, RefusedOpenUriCallsAreAnsweredAtOnceAndToldInOneBox)
{
    ::alarm(60);  // a hang ends the test instead of waiting for ever
    PrivateBus bus;
    if (!bus.up())
        GTEST_SKIP() << "no dbus-daemon";
    for (int i = 0; i < 140; ++i)
        writeFile("f" + std::to_string(i) + ".mp3", "");

    Boxes boxes(700);
    withMainDialog([&] {
        for (int i = 0; i < PLAYLIST_CAPACITY; ++i)
            addEntry("full" + std::to_string(i) + ".mp3", "", "/music/");
        QDBusConnection client = QDBusConnection::connectToBus(QString::fromStdString(bus.address()),
                                                               "burst-client");
        ASSERT_TRUE(client.isConnected());
        ASSERT_TRUE(gui::waitUntil([&] {
            return client.interface()->isServiceRegistered(QUAVERLY_MPRIS_BUS_NAME).value();
        }));

        // Sends the calls all at once; the answers come into `answers`.
        auto burst = [&](int from, int count, Answers& answers) {
            for (int i = from; i < from + count; ++i) {
                QDBusMessage call = QDBusMessage::createMethodCall(
                    QUAVERLY_MPRIS_BUS_NAME, "/org/mpris/MediaPlayer2",
                    "org.mpris.MediaPlayer2.Player", "OpenUri");
                call << QString::fromStdString("file://" + dir.file("f" + std::to_string(i) + ".mp3"));
                auto* watcher = new QDBusPendingCallWatcher(client.asyncCall(call));
                auto clock = std::make_shared<QElapsedTimer>();
                clock->start();
                QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                                 [&answers, &boxes, clock](QDBusPendingCallWatcher* w) {
                                     answers.ms.push_back(clock->elapsed());
                                     answers.boxesClosed.push_back(boxes.closed());
                                     answers.errors.push_back(w->error().name());
                                     w->deleteLater();
                                 });
            }
        };
        // Every call is answered before any box is closed: none waits on a
        // box. (The times are printed, not asserted: they measure the machine.)
        auto expectAnsweredAtOnce = [](const Answers& answers, size_t count) {
            ASSERT_EQ(answers.ms.size(), count);
            for (size_t k = 0; k < count; ++k) {
                EXPECT_EQ(answers.boxesClosed[k], 0) << "answer " << k;
                EXPECT_EQ(answers.errors[k], "org.freedesktop.DBus.Error.InvalidArgs") << "answer " << k;
            }
            std::printf("slowest of %zu answers: %lld ms\n", count,
                        static_cast<long long>(*std::max_element(answers.ms.begin(), answers.ms.end())));
        };

        // More refusals while the first box is open: answered at once too,
        // and told in a box of their own once it is closed, not over it.
        Answers first, second;
        boxes.onBox = [&](size_t index) {
            if (index == 0)
                burst(130, 10, second);
        };
        boxes.holdWhile = [&] { return first.ms.size() < 130 || second.ms.size() < 10; };
        burst(0, 130, first);
        ASSERT_TRUE(gui::waitUntil([&] { return boxes.shown() == 2u && !boxes.open(); }, 20000));
        expectAnsweredAtOnce(first, 130);
        expectAnsweredAtOnce(second, 10);
        EXPECT_NE(boxes.text(0).find("The playlist is full"), std::string::npos) << boxes.text(0);
        EXPECT_NE(boxes.text(0).find("and 120 more"), std::string::npos) << boxes.text(0);
        EXPECT_NE(boxes.text(1).find("f139.mp3"), std::string::npos) << boxes.text(1);
        EXPECT_EQ(boxes.text(1).find("f0.mp3"), std::string::npos) << boxes.text(1);
        EXPECT_TRUE(gui::waitUntilPostedHandled());
        EXPECT_EQ(playlist.entryCount, PLAYLIST_CAPACITY);
        boxes.holdWhile = nullptr;  // it reads this body's locals
    });
    EXPECT_EQ(boxes.shown(), 2u);
    EXPECT_EQ(boxes.mostAtOnce(), 1);
    ::alarm(0);
}

// Play through the bus with a player that cannot run: the caller has its
// answer without waiting for the box, and the box is shown once. The box
// stays until the answer has come (or 5 s), so a call that waited for the
// box would be answered only after it closed. (Whether the answer or the box
// comes first to a client in this same process is a race between the bus
// and the failing start, so that order is not what is checked.)
TEST_F(MprisBurstTest, APlayThatCannotStartAnswersFirstThenShowsItsBox)
{
    ::alarm(60);
    PrivateBus bus;
    if (!bus.up())
        GTEST_SKIP() << "no dbus-daemon";
    writeFile("a.mp3", "");
    {
        std::lock_guard guard(settingsLock());
        settings.playerPath = dir.file("no such player");
    }
    Boxes boxes(5000);
    withMainDialog([&] {
        QDBusConnection client = QDBusConnection::connectToBus(QString::fromStdString(bus.address()),
                                                               "play-client");
        ASSERT_TRUE(gui::waitUntil([&] {
            return client.interface()->isServiceRegistered(QUAVERLY_MPRIS_BUS_NAME).value();
        }));
        QDBusMessage call = QDBusMessage::createMethodCall(QUAVERLY_MPRIS_BUS_NAME, "/org/mpris/MediaPlayer2",
                                                           "org.mpris.MediaPlayer2.Player", "OpenUri");
        call << QString::fromStdString("file://" + dir.file("a.mp3"));
        int boxesClosedAtAnswer = 99;
        bool answered = false;
        QElapsedTimer clock;
        clock.start();
        qint64 answerMs = -1;
        auto* watcher = new QDBusPendingCallWatcher(client.asyncCall(call));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [&](QDBusPendingCallWatcher* w) {
            answerMs = clock.elapsed();
            boxesClosedAtAnswer = boxes.closed();
            answered = !w->isError();
            w->deleteLater();
        });
        boxes.holdWhile = [&] { return answerMs < 0; };
        ASSERT_TRUE(gui::waitUntil([&] { return boxes.shown() == 1u && !boxes.open(); }, 20000));
        ASSERT_TRUE(gui::waitUntil([&] { return answerMs >= 0; }));
        ASSERT_TRUE(gui::waitUntilPostedHandled());
        // The answer came while the box was still open: the call never
        // waited on it.
        EXPECT_TRUE(answered);
        EXPECT_EQ(boxesClosedAtAnswer, 0);
        std::printf("answered in %lld ms\n", static_cast<long long>(answerMs));
        EXPECT_EQ(boxes.shown(), 1u);
        EXPECT_EQ(boxes.text(0), "The player \"" + dir.file("no such player") + "\" was not found, rc=2");
        EXPECT_EQ(transportState().mode, PlayMode::Idle);
        boxes.holdWhile = nullptr;  // it reads this body's locals
    });
    ::alarm(0);
}

}  // namespace
