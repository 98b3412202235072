// The media controls on a private session bus, called as a desktop would:
// a burst of OpenUri calls that the full playlist refuses is answered at
// once, call by call, and told to the user in one box, never in boxes
// stacked over each other.
#include "player/transport.h"
#include "playlist/playlist_store.h"
#include "resources/app_identity.h"
#include "resources/texts.h"
#include "support/main_dialog_fixture.h"

#include <QAbstractButton>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <set>
#include <sys/wait.h>

namespace {

// A session bus of the test's own, for this process only.
class PrivateBus {
public:
    PrivateBus()
    {
        FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        char address[512] = "";
        if (out && std::fgets(address, sizeof address, out) && std::fscanf(out, "%d", &pid_) == 1) {
            address[std::strcspn(address, "\n")] = '\0';
            address_ = address;
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
        }
        if (out)
            ::pclose(out);
    }
    ~PrivateBus()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGTERM);
    }
    bool up() const { return !address_.empty() && pid_ > 0; }
    const std::string& address() const { return address_; }

private:
    std::string address_;
    int pid_ = 0;
};

// Every message box that shows: its text, and the most open at once. Each
// box is held open holdMs, onBox runs when it shows (inside its own loop,
// as everything does while a box is open), then it is closed.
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
                QTimer::singleShot(holdMs_, [held] {
                    if (held && !held->buttons().isEmpty())
                        held->buttons().front()->click();
                });
                if (onBox)
                    onBox(texts_.size() - 1);
            }
            mostAtOnce_ = std::max(mostAtOnce_, open);
            open_ = open;
        });
        timer_.start();
    }
    std::function<void(size_t)> onBox;
    size_t shown() const { return texts_.size(); }
    const std::string& text(size_t i) const { return texts_[i]; }
    int mostAtOnce() const { return mostAtOnce_; }
    bool open() const { return open_ > 0; }

private:
    int holdMs_;
    QTimer timer_;
    std::vector<std::string> texts_;
    int mostAtOnce_ = 0;
    int open_ = 0;
};

// The answers to a burst of calls, as they come.
struct Answers {
    std::vector<qint64> ms;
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
                                 [&answers, clock](QDBusPendingCallWatcher* w) {
                                     answers.ms.push_back(clock->elapsed());
                                     answers.errors.push_back(w->error().name());
                                     w->deleteLater();
                                 });
            }
        };
        auto expectAnsweredAtOnce = [](const Answers& answers, size_t count) {
            ASSERT_EQ(answers.ms.size(), count);
            for (size_t k = 0; k < count; ++k) {
                EXPECT_LE(answers.ms[k], 100) << "answer " << k;
                EXPECT_EQ(answers.errors[k], "org.freedesktop.DBus.Error.InvalidArgs") << "answer " << k;
            }
        };

        // More refusals while the first box is open: answered at once too,
        // and told in a box of their own once it is closed, not over it.
        Answers first, second;
        boxes.onBox = [&](size_t index) {
            if (index == 0)
                burst(130, 10, second);
        };
        burst(0, 130, first);
        ASSERT_TRUE(gui::waitUntil([&] { return boxes.shown() == 2u && !boxes.open(); }, 20000));
        expectAnsweredAtOnce(first, 130);
        expectAnsweredAtOnce(second, 10);
        EXPECT_NE(boxes.text(0).find("The playlist is full"), std::string::npos) << boxes.text(0);
        EXPECT_NE(boxes.text(0).find("and 120 more"), std::string::npos) << boxes.text(0);
        EXPECT_NE(boxes.text(1).find("f139.mp3"), std::string::npos) << boxes.text(1);
        EXPECT_EQ(boxes.text(1).find("f0.mp3"), std::string::npos) << boxes.text(1);
        gui::pump(600);
        EXPECT_EQ(playlist.entryCount, PLAYLIST_CAPACITY);
    });
    EXPECT_EQ(boxes.shown(), 2u);
    EXPECT_EQ(boxes.mostAtOnce(), 1);
    ::alarm(0);
}

// Play through the bus with a player that cannot run: the caller has its
// answer while the box is open (the play runs after the reply, so the answer
// never waits for the user), and the box is shown once. The box stays until
// the answer has come, so a reply held back by the box never comes and the
// test fails; which of the two the test sees first is only a matter of the
// bus's round trip, so it is not looked at.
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
    Boxes boxes(100000);  // closed below once the answer has come
    withMainDialog([&] {
        QDBusConnection client = QDBusConnection::connectToBus(QString::fromStdString(bus.address()),
                                                               "play-client");
        ASSERT_TRUE(gui::waitUntil([&] {
            return client.interface()->isServiceRegistered(QUAVERLY_MPRIS_BUS_NAME).value();
        }));
        QDBusMessage call = QDBusMessage::createMethodCall(QUAVERLY_MPRIS_BUS_NAME, "/org/mpris/MediaPlayer2",
                                                           "org.mpris.MediaPlayer2.Player", "OpenUri");
        call << QString::fromStdString("file://" + dir.file("a.mp3"));
        bool answered = false;
        bool closedByAnswer = false;
        // Closes the box once both the answer and the box are there.
        QTimer closer;
        closer.setInterval(2);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (!answered)
                return;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box && box->isVisible() && !box->buttons().isEmpty()) {
                    closedByAnswer = true;
                    box->buttons().front()->click();
                }
            }
        });
        closer.start();
        auto* watcher = new QDBusPendingCallWatcher(client.asyncCall(call));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [&](QDBusPendingCallWatcher* w) {
            answered = !w->isError();
            w->deleteLater();
        });
        ASSERT_TRUE(gui::waitUntil([&] { return boxes.shown() == 1u && !boxes.open(); }, 30000));
        gui::pump(300);
        EXPECT_TRUE(answered);
        EXPECT_TRUE(closedByAnswer);
        EXPECT_EQ(boxes.shown(), 1u);
        EXPECT_EQ(boxes.text(0), "The player \"" + dir.file("no such player") + "\" was not found, rc=2");
        EXPECT_EQ(transportState().mode, PlayMode::Idle);
    });
    ::alarm(0);
}

}  // namespace
