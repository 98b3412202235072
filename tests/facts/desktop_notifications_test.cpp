// Desktop notifications received by a stand-in notification service on a
// private session bus: what it shows (summary, body, icon), that each one
// replaces Quaverly's last, and that without a service nothing is shown,
// nothing is started on demand and nothing waits.
#include "shell/desktop_notifications.h"

#include "support/gui_helpers.h"
#include "support/temp_dir.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace std::chrono_literals;

const QString SERVICE = QStringLiteral("org.freedesktop.Notifications");

// A dbus-daemon of the test's own; an activatable notification service on it
// would only leave a mark that it was started.
class PrivateBus {
public:
    // marker_ is the file that the .service Exec line touches; serviceStarted reports whether it
    // exists, which shows whether the bus activated the service.
    explicit PrivateBus(const std::string& dir) : marker_(dir + "/service-started")
    {
        const std::string services = dir + "/services";
        std::filesystem::create_directory(services);
        // An activation would run only touch, so it leaves the marker file behind while nothing
        // ever owns the name or answers.
        std::ofstream(services + "/org.freedesktop.Notifications.service")
            << "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/usr/bin/touch " << marker_ << "\n";
        const std::string config = dir + "/bus.conf";
        // A session-type bus on a unix socket under dir, with the services directory as its
        // servicedir; the open policy lets the test's connections own any name and send to any
        // destination.
        std::ofstream(config) << "<busconfig><type>session</type><listen>unix:tmpdir=" << dir
                              << "</listen><auth>EXTERNAL</auth><servicedir>" << services
                              << "</servicedir><policy context=\"default\"><allow send_destination=\"*\" "
                                 "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                                 "</busconfig>\n";
        // --print-address=1 writes the bus address on stdout, which the constructor reads;
        // --nofork keeps the daemon as the child, so terminate in the destructor reaches it.
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + QString::fromStdString(config), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        // If the daemon does not start or print within 10 s, address_ stays empty and up() is
        // false, which every test asserts first.
        if (daemon_.waitForStarted(10000) && daemon_.waitForReadyRead(10000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // Each named connection made through connect is dropped before the daemon is stopped.
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
        daemon_.terminate();
        daemon_.waitForFinished(10000);
    }
    bool up() const { return !address_.isEmpty(); }
    bool serviceStarted() const { return std::filesystem::exists(marker_); }

    QDBusConnection connect(const QString& name)
    {
        // The name is kept so the destructor can disconnect it.
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
    std::string marker_;
};

// The stand-in service: answers GetCapabilities and Notify, and keeps
// every Notify it got.
class StandInService : public QDBusVirtualObject {
public:
    // These are the answer to GetCapabilities; including "body-markup" is what the markup test
    // uses to get an escaped body.
    explicit StandInService(QStringList capabilities) : capabilities_(std::move(capabilities)) {}

    struct Notification {
        QString app;
        uint replaces = 0;
        QString icon;
        QString summary;
        QString body;
        QVariantMap hints;
        int timeout = 0;
    };
    std::vector<Notification> received;
    // Each Notify answer takes the next id, so the first notification gets 41, the next 42 and so
    // on; the tests check replaces against these numbers.
    uint nextId = 41;

    // The reply is built with createReply and sent by hand; returning false leaves any other
    // member unhandled by this object.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QVariant(capabilities_)));
            return true;
        }
        // Notify carries eight arguments: app, replaces id, icon, summary, body, actions, hints,
        // timeout; the actions argument a[5] is not kept.
        if (message.member() == QLatin1String("Notify") && message.arguments().size() == 8) {
            const QList<QVariant> a = message.arguments();
            received.push_back({a[0].toString(), a[1].toUInt(), a[2].toString(), a[3].toString(), a[4].toString(),
                                qdbus_cast<QVariantMap>(a[6]), a[7].toInt()});
            connection.send(message.createReply(QVariant::fromValue(nextId++)));
            return true;
        }
        return false;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    QStringList capabilities_;
};

class DesktopNotificationsTest : public ::testing::Test {
protected:
    TempDir dir;
    // Declared after dir, so it is built once the directory exists and destroyed, stopping the
    // daemon, before dir goes away.
    PrivateBus bus{dir.path()};

    // Puts the stand-in on the bus under the service's name.
    bool runStandIn(StandInService& standIn)
    {
        QDBusConnection connection = bus.connect(QStringLiteral("stand-in"));
        // The object is registered at the path before the name is claimed, so a Notify sent once
        // the name is owned finds something to answer it.
        return connection.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &standIn) &&
               connection.registerService(SERVICE);
    }
};

TEST_F(DesktopNotificationsTest, ShowsTitleArtistAndLengthWithTheIconAndReplacesTheLastOne)
{
    ASSERT_TRUE(bus.up());
    StandInService standIn({QStringLiteral("body")});
    ASSERT_TRUE(runStandIn(standIn));
    DesktopNotifications notifications(bus.connect(QStringLiteral("quaverly")));

    notifications.notifyTrackStarted("Morning Tone", "Quaverly Band & <Friends>", 245000ms);
    // The stand-in runs on this thread: a call that waited for its answer
    // could never return.
    EXPECT_TRUE(standIn.received.empty());
    // Waiting until pending() is false also means the reply carrying id 41 has reached
    // notifications, which the next notification needs in order to replace it.
    ASSERT_TRUE(gui::waitUntil([&] { return standIn.received.size() == 1 && !notifications.pending(); }));
    const StandInService::Notification& first = standIn.received[0];
    EXPECT_EQ(first.app, "Quaverly");
    EXPECT_EQ(first.replaces, 0u);
    EXPECT_EQ(first.icon, "io.github.quaverly.Quaverly");
    EXPECT_EQ(first.summary, "Morning Tone");
    // 245000 ms is 245 s, which is 4 min 5 s, so "4:05"; the service lacks body-markup, so & and
    // <> are left unescaped.
    EXPECT_EQ(first.body, "Quaverly Band & <Friends>\n4:05") << "a service without markup gets plain text";
    EXPECT_EQ(first.hints.value(QStringLiteral("desktop-entry")).toString(), "io.github.quaverly.Quaverly");
    EXPECT_EQ(first.timeout, -1);

    // With no artist and no length there is nothing to say, so the body is empty; replaces is 41,
    // the id given to the first notification.
    notifications.notifyTrackStarted("Second Track", "", std::nullopt);
    ASSERT_TRUE(gui::waitUntil([&] { return standIn.received.size() == 2 && !notifications.pending(); }));
    EXPECT_EQ(standIn.received[1].replaces, 41u);
    EXPECT_EQ(standIn.received[1].summary, "Second Track");
    EXPECT_EQ(standIn.received[1].body, "");

    // Tracks that change faster than the service answers: the last one
    // still replaces the notification shown before it.
    notifications.notifyTrackStarted("Third", "A", 1000ms);
    notifications.notifyTrackStarted("Fourth", "B", 3723000ms);
    notifications.notifyTrackStarted("Fifth", "C", 61000ms);
    ASSERT_TRUE(gui::waitUntil([&] { return standIn.received.size() == 4 && !notifications.pending(); }));
    EXPECT_EQ(standIn.received[2].summary, "Third");
    EXPECT_EQ(standIn.received[2].replaces, 42u);
    EXPECT_EQ(standIn.received[3].summary, "Fifth");
    // 61000 ms is 61 s, which is 1 min 1 s, so "1:01".
    EXPECT_EQ(standIn.received[3].body, "C\n1:01");
    EXPECT_EQ(standIn.received[3].replaces, 43u);
}

// A cover goes as the image-path hint, and only when there is one; a track
// that fails replaces its playing notification with the failure, no body.
TEST_F(DesktopNotificationsTest, ACoverIsTheImageAndAFailureReplacesThePlayingNotice)
{
    ASSERT_TRUE(bus.up());
    StandInService standIn({QStringLiteral("body")});
    ASSERT_TRUE(runStandIn(standIn));
    DesktopNotifications notifications(bus.connect(QStringLiteral("quaverly")));

    notifications.notifyTrackStarted("With Art", "", 20000ms, "file:///home/u/.cache/quaverly/ab%20c.jpg");
    ASSERT_TRUE(gui::waitUntil([&] { return standIn.received.size() == 1 && !notifications.pending(); }));
    EXPECT_EQ(standIn.received[0].hints.value(QStringLiteral("image-path")).toString(),
              "file:///home/u/.cache/quaverly/ab%20c.jpg");

    notifications.notifyTrackStarted("plain.mp3", "", std::nullopt);
    ASSERT_TRUE(gui::waitUntil([&] { return standIn.received.size() == 2 && !notifications.pending(); }));
    EXPECT_FALSE(standIn.received[1].hints.contains(QStringLiteral("image-path")));
    EXPECT_EQ(standIn.received[1].body, "") << "nothing to say: no body";

    notifications.notifyTrackFailed("Could not play \"plain.mp3\": cannot decode");
    ASSERT_TRUE(gui::waitUntil([&] { return standIn.received.size() == 3 && !notifications.pending(); }));
    EXPECT_EQ(standIn.received[2].summary, "Could not play \"plain.mp3\": cannot decode");
    EXPECT_EQ(standIn.received[2].body, "");
    // Ids rise by one per Notify, so plain.mp3's notice received received[1].replaces + 1, and the
    // failure replaces exactly that id.
    EXPECT_EQ(standIn.received[2].replaces, standIn.received[1].replaces + 1) << "in place of the playing one";
    EXPECT_FALSE(standIn.received[2].hints.contains(QStringLiteral("image-path")));
}

TEST_F(DesktopNotificationsTest, AServiceThatReadsMarkupGetsTheArtistEscaped)
{
    ASSERT_TRUE(bus.up());
    StandInService standIn({QStringLiteral("body"), QStringLiteral("body-markup")});
    ASSERT_TRUE(runStandIn(standIn));
    DesktopNotifications notifications(bus.connect(QStringLiteral("quaverly")));
    // 3723000 ms is 3723 s, or 1 h 2 min 3 s, shown as "1:02:03".
    notifications.notifyTrackStarted("Tom & Jerry", "Quaverly Band & <Friends>", 3723000ms);
    ASSERT_TRUE(gui::waitUntil([&] { return standIn.received.size() == 1; }));
    EXPECT_EQ(standIn.received[0].summary, "Tom & Jerry") << "the summary is plain text";
    // With body-markup only the body is escaped: & becomes &amp;, < becomes &lt; and > becomes
    // &gt;.
    EXPECT_EQ(standIn.received[0].body, "Quaverly Band &amp; &lt;Friends&gt;\n1:02:03");
}

TEST_F(DesktopNotificationsTest, WithoutAServiceNothingIsShownOrStartedAndALaterServiceGetsTheNextOne)
{
    ASSERT_TRUE(bus.up());
    DesktopNotifications notifications(bus.connect(QStringLiteral("quaverly")));
    // Nobody owns the name yet, so both calls fail.
    notifications.notifyTrackStarted("Nobody Hears", "Artist", 1000ms);
    notifications.notifyTrackStarted("Nobody Hears Either", "Artist", 1000ms);
    // The bus answers at once that nobody owns the name.
    ASSERT_TRUE(gui::waitUntil([&] { return !notifications.pending(); }));
    // The marker is absent, so the bus never ran the .service Exec line: the calls were sent
    // without asking for activation.
    EXPECT_FALSE(bus.serviceStarted()) << "the service is not started on demand";

    StandInService standIn({QStringLiteral("body")});
    ASSERT_TRUE(runStandIn(standIn));
    notifications.notifyTrackStarted("Heard", "Artist", 1000ms);
    ASSERT_TRUE(gui::waitUntil([&] { return standIn.received.size() == 1 && !notifications.pending(); }));
    EXPECT_EQ(standIn.received[0].summary, "Heard");
    // The failed calls produced no id, so the first notification that arrives replaces nothing.
    EXPECT_EQ(standIn.received[0].replaces, 0u);
    EXPECT_FALSE(bus.serviceStarted());
}

}  // namespace
