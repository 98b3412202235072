// The media-control object as a desktop client sees it on a private session
// bus: the types of its properties, its introspection, what a property write
// answers (a volume or rate the player cannot take is refused, a value of
// the wrong type is an InvalidArgs error), and its methods by argument shape.
#include "player/media_state.h"
#include "player/playback.h"
#include "player/transport.h"
#include "playlist/playlist_store.h"
#include "resources/app_identity.h"
#include "shell/mpris_service.h"
#include "support/main_dialog_fixture.h"
#include "support/private_bus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QAction>
#include <QXmlStreamReader>

#include <cmath>
#include <map>
#include <unistd.h>

namespace {

const QString PATH = QStringLiteral("/org/mpris/MediaPlayer2");
const QString ROOT = QStringLiteral("org.mpris.MediaPlayer2");
const QString PLAYER = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString PROPERTIES = QStringLiteral("org.freedesktop.DBus.Properties");
const std::string STAND_IN = QUAVERLY_SOURCE_DIR "/tests/support/stand_in_player.sh";

// The D-Bus signature of a value as a client receives it.
std::string signatureOf(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return value.value<QDBusArgument>().currentSignature().toStdString();
    const char* signature = QDBusMetaType::typeToSignature(value.metaType());
    return signature ? signature : "?";
}

std::string errorOf(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ErrorMessage ? reply.errorName().toStdString() : "";
}

class MprisPropertiesTest : public MainDialogTest {
protected:
    // Runs body with the dialog open and its object on a bus of our own.
    void withService(const std::function<void()>& body)
    {
        ::alarm(60);  // a hang ends the test instead of waiting for ever
        PrivateBus bus;
        if (!bus.up())
            GTEST_SKIP() << "no dbus-daemon";
        withMainDialog([&] {
            client = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "properties-client");
            ASSERT_TRUE(client.isConnected());
            ASSERT_TRUE(gui::waitUntil([&] {
                return client.interface()->isServiceRegistered(QUAVERLY_MPRIS_BUS_NAME).value();
            }));
            body();
        });
        ::alarm(0);
    }

    // A call as a client makes it; the object answers on this thread, so the
    // loop runs meanwhile.
    QDBusMessage call(const QString& interface, const QString& member, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(QUAVERLY_MPRIS_BUS_NAME, PATH, interface, member);
        message.setArguments(arguments);
        QDBusPendingCall pending = client.asyncCall(message, 5000);
        EXPECT_TRUE(gui::waitUntil([&] { return pending.isFinished(); }, 6000)) << member.toStdString();
        return pending.reply();
    }

    QVariant get(const QString& interface, const QString& name)
    {
        const QDBusMessage reply = call(PROPERTIES, "Get", {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
            return {};
        return reply.arguments().front().value<QDBusVariant>().variant();
    }

    QDBusMessage set(const QString& interface, const QString& name, const QVariant& value)
    {
        return call(PROPERTIES, "Set", {interface, name, QVariant::fromValue(QDBusVariant(value))});
    }

    // The stand-in player, which plays until it is stopped.
    void useStandInPlayer()
    {
        std::lock_guard guard(settingsLock());
        settings.playerPath = STAND_IN;
        settings.playerParams = "'" + dir.file("player.log") + "' ends";
    }

    QDBusConnection client{QString()};
};

// Hands each PropertiesChanged of the player interface to a function.
class ChangeWatcher : public QObject {
    Q_OBJECT
public:
    ChangeWatcher(QDBusConnection& bus, std::function<void(const QVariantMap&)> seen) : seen_(std::move(seen))
    {
        EXPECT_TRUE(bus.connect(QString(), PATH, PROPERTIES, "PropertiesChanged", this,
                                SLOT(changed(QString, QVariantMap, QStringList))));
    }
public Q_SLOTS:
    void changed(const QString& interface, const QVariantMap& values, const QStringList&)
    {
        if (interface == PLAYER)
            seen_(values);
    }

private:
    std::function<void(const QVariantMap&)> seen_;
};

// Hands each Seeked signal's position to a function.
class SeekedWatcher : public QObject {
    Q_OBJECT
public:
    SeekedWatcher(QDBusConnection& bus, std::function<void(qlonglong)> seen) : seen_(std::move(seen))
    {
        EXPECT_TRUE(bus.connect(QString(), PATH, PLAYER, "Seeked", this, SLOT(seeked(qlonglong))));
    }
public Q_SLOTS:
    void seeked(qlonglong position) { seen_(position); }

private:
    std::function<void(qlonglong)> seen_;
};

// Every property with the type a client gets; the same through Get and GetAll.
TEST_F(MprisPropertiesTest, GetAndGetAllAnswerEveryPropertyWithItsType)
{
    const std::map<QString, std::map<std::string, std::string>> types = {
        {ROOT,
         {{"CanQuit", "b"},
          {"CanRaise", "b"},
          {"HasTrackList", "b"},
          {"Identity", "s"},
          {"DesktopEntry", "s"},
          {"SupportedUriSchemes", "as"},
          {"SupportedMimeTypes", "as"}}},
        {PLAYER,
         {{"PlaybackStatus", "s"},
          {"Rate", "d"},
          {"Metadata", "a{sv}"},
          {"Volume", "d"},
          {"Position", "x"},
          {"MinimumRate", "d"},
          {"MaximumRate", "d"},
          {"CanGoNext", "b"},
          {"CanGoPrevious", "b"},
          {"CanPlay", "b"},
          {"CanPause", "b"},
          {"CanSeek", "b"},
          {"CanControl", "b"},
          {"LoopStatus", "s"},
          {"Shuffle", "b"}}},
    };
    withService([&] {
        for (const auto& [interface, properties] : types) {
            const QDBusMessage all = call(PROPERTIES, "GetAll", {interface});
            ASSERT_EQ(all.signature(), "a{sv}") << errorOf(all);
            QVariantMap values;
            all.arguments().front().value<QDBusArgument>() >> values;
            std::map<std::string, std::string> allTypes;
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                allTypes[it.key().toStdString()] = signatureOf(it.value());
            EXPECT_EQ(allTypes, properties) << interface.toStdString();
            for (const auto& [name, type] : properties) {
                const QVariant value = get(interface, QString::fromStdString(name));
                EXPECT_EQ(signatureOf(value), type) << name;
            }
        }
        EXPECT_EQ(get(PLAYER, "Volume"), QVariant(1.0));
        EXPECT_EQ(get(PLAYER, "Rate"), QVariant(1.0));
        EXPECT_EQ(get(ROOT, "Identity"), QVariant(QStringLiteral("Quaverly")));
        EXPECT_EQ(get(ROOT, "SupportedUriSchemes"), QVariant(QStringList{"file"}));
        // A property asked for without its interface is found in any.
        EXPECT_EQ(get(QString(), "CanControl"), QVariant(true));
    });
}

// What introspection lists: both interfaces with each property's type and
// access, the methods with their arguments, the signal, and the standard
// interfaces a client needs.
TEST_F(MprisPropertiesTest, IntrospectionListsBothInterfacesWithTheirAccess)
{
    withService([&] {
        const QDBusMessage reply = call("org.freedesktop.DBus.Introspectable", "Introspect");
        ASSERT_EQ(reply.signature(), "s") << errorOf(reply);
        // "interface property" -> "type access"; "interface method" -> "(in)"
        std::map<std::string, std::string> found;
        QXmlStreamReader xml(reply.arguments().front().toString());
        std::string interface, member;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto attr = [&](const char* name) { return xml.attributes().value(name).toString().toStdString(); };
            const auto tag = xml.name();
            if (tag == QLatin1String("interface")) {
                interface = attr("name");
                found[interface] = "";
            } else if (tag == QLatin1String("property")) {
                found[interface + " " + attr("name")] = attr("type") + " " + attr("access");
            } else if (tag == QLatin1String("method") || tag == QLatin1String("signal")) {
                member = interface + " " + attr("name");
                found[member] = tag.toString().toStdString() + " ()";
            } else if (tag == QLatin1String("arg")) {
                std::string& shape = found[member];
                shape.insert(shape.size() - 1, attr("type"));
            }
        }
        ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        const std::map<std::string, std::string> expected = {
            {"org.mpris.MediaPlayer2 Identity", "s read"},
            {"org.mpris.MediaPlayer2 SupportedUriSchemes", "as read"},
            {"org.mpris.MediaPlayer2 Raise", "method ()"},
            {"org.mpris.MediaPlayer2 Quit", "method ()"},
            {"org.mpris.MediaPlayer2.Player PlaybackStatus", "s read"},
            {"org.mpris.MediaPlayer2.Player Rate", "d readwrite"},
            {"org.mpris.MediaPlayer2.Player Volume", "d readwrite"},
            {"org.mpris.MediaPlayer2.Player MinimumRate", "d read"},
            {"org.mpris.MediaPlayer2.Player Metadata", "a{sv} read"},
            {"org.mpris.MediaPlayer2.Player Position", "x read"},
            {"org.mpris.MediaPlayer2.Player CanControl", "b read"},
            {"org.mpris.MediaPlayer2.Player LoopStatus", "s readwrite"},
            {"org.mpris.MediaPlayer2.Player Shuffle", "b readwrite"},
            {"org.mpris.MediaPlayer2.Player Play", "method ()"},
            {"org.mpris.MediaPlayer2.Player Seek", "method (x)"},
            {"org.mpris.MediaPlayer2.Player SetPosition", "method (ox)"},
            {"org.mpris.MediaPlayer2.Player OpenUri", "method (s)"},
            {"org.mpris.MediaPlayer2.Player Seeked", "signal (x)"},
            {"org.freedesktop.DBus.Properties Set", "method (ssv)"},
            {"org.freedesktop.DBus.Introspectable Introspect", "method (s)"},
            {"org.freedesktop.DBus.Peer Ping", "method ()"},
        };
        for (const auto& [what, shape] : expected) {
            const auto it = found.find(what);
            EXPECT_TRUE(it != found.end() && it->second == shape)
                << what << ": " << (it == found.end() ? "missing" : it->second);
        }
        // Nothing of the objects' own (destroyed, deleteLater, objectName) shows.
        for (const auto& [what, shape] : found)
            EXPECT_EQ(what.find("objectName"), std::string::npos) << what;
        EXPECT_EQ(found.count("org.mpris.MediaPlayer2.Player deleteLater"), 0u);
        EXPECT_EQ(found.count("org.mpris.MediaPlayer2.Player destroyed"), 0u);
    });
}

// Each write and what it answers; nothing that cannot take effect is
// accepted, and the values read afterwards are the player's own. (The
// volume, which a driven player takes, has tests of its own below.)
TEST_F(MprisPropertiesTest, AWriteThatCannotTakeEffectIsRefused)
{
    struct Case {
        QString interface;
        QString name;
        QVariant value;
        std::string error;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {PLAYER, "Volume", QStringLiteral("loud"), "org.freedesktop.DBus.Error.InvalidArgs"},
        {PLAYER, "Volume", 1, "org.freedesktop.DBus.Error.InvalidArgs"},
        {PLAYER, "Rate", 2.0, "org.freedesktop.DBus.Error.NotSupported"},
        {PLAYER, "Rate", 0.5, "org.freedesktop.DBus.Error.NotSupported"},
        {PLAYER, "Rate", -1.0, "org.freedesktop.DBus.Error.NotSupported"},
        {PLAYER, "Rate", 1.0, ""},
        {PLAYER, "Rate", QVariant::fromValue(QDBusVariant(1.0)), "org.freedesktop.DBus.Error.InvalidArgs"},
        {PLAYER, "Rate", QVariant::fromValue(QStringList{"1.0"}), "org.freedesktop.DBus.Error.InvalidArgs"},
        {PLAYER, "PlaybackStatus", QStringLiteral("Playing"), "org.freedesktop.DBus.Error.PropertyReadOnly"},
        {PLAYER, "CanControl", false, "org.freedesktop.DBus.Error.PropertyReadOnly"},
        {ROOT, "Identity", QStringLiteral("Other"), "org.freedesktop.DBus.Error.PropertyReadOnly"},
        {PLAYER, "LoopStatus", QStringLiteral("All"), "org.freedesktop.DBus.Error.InvalidArgs"},
        {PLAYER, "LoopStatus", QStringLiteral("playlist"), "org.freedesktop.DBus.Error.InvalidArgs"},
        {PLAYER, "LoopStatus", true, "org.freedesktop.DBus.Error.InvalidArgs"},
        {PLAYER, "Shuffle", QStringLiteral("true"), "org.freedesktop.DBus.Error.InvalidArgs"},
        {PLAYER, "Shuffle", 1, "org.freedesktop.DBus.Error.InvalidArgs"},
        {PLAYER, "CanShuffle", true, "org.freedesktop.DBus.Error.UnknownProperty"},
        {ROOT, "Rate", 1.0, "org.freedesktop.DBus.Error.UnknownProperty"},
        {"org.mpris.MediaPlayer2.TrackList", "Tracks", 1.0, "org.freedesktop.DBus.Error.UnknownInterface"},
    };
    withService([&] {
        for (const Case& c : cases) {
            const QDBusMessage reply = set(c.interface, c.name, c.value);
            EXPECT_EQ(errorOf(reply), c.error)
                << c.name.toStdString() << " = " << c.value.toString().toStdString() << " ("
                << c.value.typeName() << "): " << reply.errorMessage().toStdString();
        }
        EXPECT_EQ(get(PLAYER, "Volume"), QVariant(1.0));
        EXPECT_EQ(get(PLAYER, "Rate"), QVariant(1.0));
        EXPECT_EQ(get(PLAYER, "PlaybackStatus"), QVariant(QStringLiteral("Stopped")));
        EXPECT_EQ(get(PLAYER, "CanControl"), QVariant(true));
        EXPECT_EQ(get(PLAYER, "LoopStatus"), QVariant(QStringLiteral("None")));
        EXPECT_EQ(get(PLAYER, "Shuffle"), QVariant(false));
    });
}

// The play modes written through the bus are the record's and read back at
// once; the record's, set from the menu, are what the bus reads. (Their
// PropertiesChanged: tests/e2e/play_modes_test.sh.)
TEST_F(MprisPropertiesTest, LoopStatusAndShuffleAreSetAndReadBack)
{
    withService([&] {
        const struct {
            QString loop;
            LoopMode mode;
            bool shuffle;
        } steps[] = {{"Playlist", LoopMode::Playlist, false},
                     {"Playlist", LoopMode::Playlist, true},
                     {"Track", LoopMode::Track, true},
                     {"None", LoopMode::None, false}};
        for (const auto& step : steps) {
            ASSERT_EQ(errorOf(set(PLAYER, "LoopStatus", step.loop)), "");
            ASSERT_EQ(errorOf(set(PLAYER, "Shuffle", step.shuffle)), "");
            EXPECT_EQ(get(PLAYER, "LoopStatus"), QVariant(step.loop));
            EXPECT_EQ(get(PLAYER, "Shuffle"), QVariant(step.shuffle));
            EXPECT_EQ(transportState().loop, step.mode);
            EXPECT_EQ(transportState().shuffle, step.shuffle);
        }
        setLoopMode(LoopMode::Track);
        setShuffle(true);
        EXPECT_EQ(get(PLAYER, "LoopStatus"), QVariant(QStringLiteral("Track")));
        EXPECT_EQ(get(PLAYER, "Shuffle"), QVariant(true));
        setLoopMode(LoopMode::None);
        setShuffle(false);
    });
}

// Rate 0 acts as Pause; a rate the player cannot take changes nothing of
// what plays.
TEST_F(MprisPropertiesTest, RateZeroPausesWhatPlays)
{
    writeFile("a.mp3", "");
    useStandInPlayer();
    withService([&] {
        const QDBusMessage open = call(PLAYER, "OpenUri", {QString::fromStdString("file://" + dir.file("a.mp3"))});
        ASSERT_EQ(errorOf(open), "") << open.errorMessage().toStdString();
        ASSERT_TRUE(gui::waitUntil([&] { return transportState().playerRuns(); }, 10000));
        EXPECT_EQ(get(PLAYER, "PlaybackStatus"), QVariant(QStringLiteral("Playing")));

        EXPECT_EQ(errorOf(set(PLAYER, "Rate", 2.0)), "org.freedesktop.DBus.Error.NotSupported");
        EXPECT_EQ(errorOf(set(PLAYER, "Rate", 1.0)), "");
        EXPECT_TRUE(gui::waitUntilPostedHandled());
        EXPECT_EQ(get(PLAYER, "PlaybackStatus"), QVariant(QStringLiteral("Playing")));

        EXPECT_EQ(errorOf(set(PLAYER, "Rate", 0.0)), "");
        EXPECT_TRUE(gui::waitUntil([&] { return get(PLAYER, "PlaybackStatus") == QStringLiteral("Paused"); }));
        EXPECT_EQ(get(PLAYER, "Rate"), QVariant(1.0));
        EXPECT_EQ(errorOf(call(PLAYER, "Stop")), "");
        EXPECT_TRUE(gui::waitUntil([&] { return !transportState().playerRuns(); }, 10000));
    });
}

// One call of each argument shape, the shapes a method does not take, and
// names the object does not have.
TEST_F(MprisPropertiesTest, MethodsAnswerByNameAndArgumentTypes)
{
    struct Case {
        QString interface;
        QString member;
        QVariantList arguments;
        std::string error;  // empty: a plain reply
    };
    const std::vector<Case> cases = {
        {ROOT, "Raise", {}, ""},
        {PLAYER, "Stop", {}, ""},
        {PLAYER, "Seek", {qlonglong(5)}, ""},
        {PLAYER, "SetPosition", {QVariant::fromValue(QDBusObjectPath("/a")), qlonglong(5)}, ""},
        {PLAYER, "OpenUri", {QStringLiteral("http://example.invalid/a.mp3")}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {PLAYER, "Seek", {QStringLiteral("5")}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {PLAYER, "Seek", {5}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {PLAYER, "Stop", {true}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {PLAYER, "SetPosition", {QStringLiteral("/a"), qlonglong(5)}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {PLAYER, "Raise", {}, "org.freedesktop.DBus.Error.UnknownMethod"},
        {PLAYER, "Seeked", {qlonglong(5)}, "org.freedesktop.DBus.Error.UnknownMethod"},
        {PLAYER, "deleteLater", {}, "org.freedesktop.DBus.Error.UnknownMethod"},
        {PLAYER, "setRate", {1.0}, "org.freedesktop.DBus.Error.UnknownMethod"},
        {"org.mpris.MediaPlayer2.TrackList", "GetTracksMetadata", {}, "org.freedesktop.DBus.Error.UnknownInterface"},
        {PROPERTIES, "Get", {PLAYER}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {PROPERTIES, "GetAll", {"org.mpris.MediaPlayer2.TrackList"}, "org.freedesktop.DBus.Error.UnknownInterface"},
        {PROPERTIES, "Get", {PLAYER, "Tracks"}, "org.freedesktop.DBus.Error.UnknownProperty"},
        {"org.freedesktop.DBus.Peer", "Ping", {}, ""},
    };
    withService([&] {
        for (const Case& c : cases) {
            const QDBusMessage reply = call(c.interface, c.member, c.arguments);
            EXPECT_EQ(errorOf(reply), c.error) << c.interface.toStdString() << "." << c.member.toStdString()
                                               << ": " << reply.errorMessage().toStdString();
            if (c.error.empty()) {
                EXPECT_EQ(reply.signature(), "") << c.member.toStdString();
            }
        }
        // Nothing of it started a player.
        EXPECT_TRUE(gui::waitUntilPostedHandled());
        EXPECT_EQ(transportState().mode, PlayMode::Idle);
    });
}

// A signal the player interface declares reaches a client as a bus signal.
TEST_F(MprisPropertiesTest, TheInterfacesSignalsReachTheBus)
{
    withService([&] {
        QAction seen;  // its trigger() is the client's slot
        int seeked = 0;
        QObject::connect(&seen, &QAction::triggered, [&] { ++seeked; });
        // Only a signal with one int64 argument matches.
        ASSERT_TRUE(client.connect(QString(), PATH, PLAYER, "Seeked", "x", &seen, SLOT(trigger())));
        auto* player = qApp->findChild<MprisPlayerAdaptor*>();
        ASSERT_NE(player, nullptr);
        // The match rule is in place once a call has made the round trip.
        EXPECT_EQ(errorOf(call("org.freedesktop.DBus.Peer", "Ping")), "");
        emit player->Seeked(5);
        EXPECT_TRUE(gui::waitUntil([&] { return seeked == 1; }));
    });
}

// While nothing plays the volume is the one every driven track will start
// at: a value outside 0..1 is clamped, a value of another type or no number
// at all is refused, and each change is announced.
TEST_F(MprisPropertiesTest, TheVolumeIsSetWithinZeroToOneAndAnnounced)
{
    struct Case {
        QVariant value;
        std::string error;  // empty: accepted
        double after;
    };
    const std::vector<Case> cases = {
        {0.5, "", 0.5},
        {1.7, "", 1.0},
        {-0.2, "", 0.0},
        {0.05, "", 0.05},
        {std::nan(""), "org.freedesktop.DBus.Error.InvalidArgs", 0.05},
        {QStringLiteral("loud"), "org.freedesktop.DBus.Error.InvalidArgs", 0.05},
        {1, "org.freedesktop.DBus.Error.InvalidArgs", 0.05},
    };
    withService([&] {
        QVariantMap announced;
        ChangeWatcher watcher(client, [&](const QVariantMap& changed) {
            for (auto it = changed.cbegin(); it != changed.cend(); ++it)
                announced.insert(it.key(), it.value());
        });
        for (const Case& c : cases) {
            const QDBusMessage reply = set(PLAYER, "Volume", c.value);
            EXPECT_EQ(errorOf(reply), c.error) << c.value.toString().toStdString();
            EXPECT_EQ(get(PLAYER, "Volume"), QVariant(c.after)) << c.value.toString().toStdString();
            EXPECT_EQ(transportState().volume, c.after);
        }
        EXPECT_TRUE(gui::waitUntil([&] { return announced.value("Volume") == QVariant(0.05); }))
            << announced.value("Volume").toString().toStdString();
        EXPECT_EQ(get(PLAYER, "CanSeek"), QVariant(false));
    });
    setPlayerVolume(1.0);
}

// A player Quaverly does not drive can be neither moved nor made louder:
// CanSeek is false, a volume is refused with NotSupported and a seek
// changes nothing.
TEST_F(MprisPropertiesTest, APlainPlayerCannotSeekAndRefusesAVolume)
{
    writeFile("a.mp3", "");
    useStandInPlayer();
    withService([&] {
        const QDBusMessage open = call(PLAYER, "OpenUri", {QString::fromStdString("file://" + dir.file("a.mp3"))});
        ASSERT_EQ(errorOf(open), "") << open.errorMessage().toStdString();
        ASSERT_TRUE(gui::waitUntil([&] { return transportState().playerRuns(); }, 10000));
        ASSERT_FALSE(transportState().driven);
        EXPECT_EQ(get(PLAYER, "CanSeek"), QVariant(false));
        const QDBusMessage refused = set(PLAYER, "Volume", 0.5);
        EXPECT_EQ(errorOf(refused), "org.freedesktop.DBus.Error.NotSupported");
        EXPECT_FALSE(refused.errorMessage().isEmpty());
        EXPECT_EQ(get(PLAYER, "Volume"), QVariant(1.0));
        const TransportState before = transportState();
        EXPECT_EQ(errorOf(call(PLAYER, "Seek", {qlonglong(600'000'000)})), "");
        EXPECT_EQ(errorOf(call(PLAYER, "SetPosition", {QVariant::fromValue(QDBusObjectPath(
                                                            QString::fromStdString(trackObjectPath(before.track.entryId)))),
                                                        qlonglong(1'000'000)})),
                  "");
        // Both commands run after their replies, queued on this thread: once
        // that has been handled, a seek that acted would have shown.
        EXPECT_TRUE(gui::waitUntilPostedHandled());
        EXPECT_EQ(transportState(), before);
        EXPECT_EQ(errorOf(call(PLAYER, "Stop")), "");
        EXPECT_TRUE(gui::waitUntil([&] { return !transportState().playerRuns(); }, 10000));
    });
}

// A driven player (its record set as a driver sets it): CanSeek is true and
// announced, the volume is taken, every confirmed seek is a Seeked signal
// with the position then, and a seek past the end goes on as Next does.
TEST_F(MprisPropertiesTest, ADrivenPlayerSeeksAndTellsEachConfirmedSeek)
{
    writeFile("a.mp3", "");
    writeFile("b.mp3", "");
    useStandInPlayer();
    withService([&] {
        addEntry("a.mp3", "", dir.path() + "/");
        addEntry("b.mp3", "", dir.path() + "/");
        QVariantMap announced;
        ChangeWatcher watcher(client, [&](const QVariantMap& changed) {
            for (auto it = changed.cbegin(); it != changed.cend(); ++it)
                announced.insert(it.key(), it.value());
        });
        std::vector<qlonglong> seeked;
        SeekedWatcher seekedWatcher(client, [&](qlonglong position) { seeked.push_back(position); });
        EXPECT_EQ(errorOf(call(PLAYER, "Play")), "");
        ASSERT_TRUE(gui::waitUntil([&] { return transportState().playerRuns(); }, 10000));
        ASSERT_EQ(transportState().track.index, 0);
        changeTransport([](TransportState& s) {
            s.driven = true;
            s.track.facts.length = std::chrono::milliseconds(100'000);
        });
        EXPECT_EQ(get(PLAYER, "CanSeek"), QVariant(true));
        EXPECT_TRUE(gui::waitUntil([&] { return announced.value("CanSeek") == QVariant(true); }));

        EXPECT_EQ(errorOf(set(PLAYER, "Volume", 0.25)), "");
        EXPECT_EQ(transportState().volume, 0.25);

        // The player confirms a seek to 42 s: one Seeked, at 42 s.
        changeTransport([](TransportState& s) {
            s.time = PlayTime{PlayClock::now() - std::chrono::seconds(42), {}, PlayClock::now()};
            ++s.seekCount;
        });
        ASSERT_TRUE(gui::waitUntil([&] { return !seeked.empty(); }));
        EXPECT_NEAR(double(seeked.front()), 42e6, 0.1e6);
        // A change that is no seek sends none: a Seeked for it would go out
        // before the announcement of the change, which comes later.
        changeTransport([](TransportState& s) { s.volume = 0.5; });
        EXPECT_TRUE(gui::waitUntil([&] { return announced.value("Volume") == QVariant(0.5); }))
            << announced.value("Volume").toString().toStdString();
        EXPECT_EQ(seeked.size(), 1u);

        // 42 s + 60 s is past the 100 s track: the next entry plays.
        EXPECT_EQ(errorOf(call(PLAYER, "Seek", {qlonglong(60'000'000)})), "");
        EXPECT_TRUE(gui::waitUntil([&] { return transportState().track.index == 1; }, 10000));
        EXPECT_EQ(errorOf(call(PLAYER, "Stop")), "");
        EXPECT_TRUE(gui::waitUntil([&] { return transportState().mode == PlayMode::Idle; }, 10000));
    });
    setPlayerVolume(1.0);
}

}  // namespace

#include "mpris_properties_test.moc"
