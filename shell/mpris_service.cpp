#include "shell/mpris_service.h"

#include "player/display_text.h"
#include "facts/cover_art.h"
#include "player/playback.h"
#include "player/transport.h"
#include "platform/session_bus.h"
#include "playlist/playlist_store.h"
#include "resources/app_identity.h"
#include "shell/instance_label.h"
#include "shell/main_dialog.h"
#include "shell/media_commands.h"
#include "shell/media_control.h"
#include "shell/track_notifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMetaObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <unistd.h>

namespace {

constexpr const char* OBJECT_PATH = "/org/mpris/MediaPlayer2";
constexpr const char* PLAYER_INTERFACE = "org.mpris.MediaPlayer2.Player";

// Set once on the main thread when the service is on the bus; read by
// mediaStateMayHaveChanged on any thread. Lives as long as the process.
std::atomic<MprisObject*> g_service{nullptr};
// True while an announcement is queued and has not run yet.
std::atomic<bool> g_announceQueued{false};
// Main thread: the state the bus was last told about, and the count of
// confirmed seeks it was last told of (the views are called as copies, so
// this is kept here).
MediaState g_announced;
std::uint64_t g_seeksTold = 0;

// Commands from the bus run after their reply, one after the other: a
// command that shows a box (a player that cannot run, a failed start) never
// holds its caller, and a command that comes while an earlier one's box is
// open waits until that box is closed instead of opening another over it.
// Main thread.
std::deque<std::function<void()>> g_commands;
bool g_commandRuns = false;

void runCommands()
{
    if (g_commandRuns)
        return;  // the command that runs now takes the rest when it is done
    g_commandRuns = true;
    while (!g_commands.empty()) {
        std::function<void()> command = std::move(g_commands.front());
        g_commands.pop_front();
        command();
    }
    g_commandRuns = false;
}

void runAfterReply(std::function<void()> command)
{
    g_commands.push_back(std::move(command));
    if (!g_commandRuns && g_commands.size() == 1)
        QMetaObject::invokeMethod(qApp, &runCommands, Qt::QueuedConnection);
}

// The files OpenUri could not add, told to the user once per burst: one box
// listing them all, shown when no refusal has come for a moment, and never
// over another such box (refusals meanwhile go into the next one). Main thread.
constexpr int REFUSAL_BURST_MS = 300;
EntryRefusals g_refusals;
bool g_refusalBoxOpen = false;

void showRefusals();

QTimer& refusalTimer()
{
    static QTimer* timer = [] {
        auto* t = new QTimer(qApp);
        t->setSingleShot(true);
        t->setInterval(REFUSAL_BURST_MS);
        QObject::connect(t, &QTimer::timeout, showRefusals);
        return t;
    }();
    return *timer;
}

void showRefusals()
{
    if (g_refusalBoxOpen || g_refusals.empty())
        return;
    EntryRefusals refusals;
    std::swap(refusals, g_refusals);
    g_refusalBoxOpen = true;
    refusals.show(hwndMain);
    g_refusalBoxOpen = false;
    if (!g_refusals.empty())
        refusalTimer().start();
}

QString fromBytes(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QVariant propertyValue(const std::string& name, const MediaState& state)
{
    if (name == "PlaybackStatus")
        return QString::fromLatin1(playbackStatusName(state.status));
    if (name == "Metadata")
        return mprisMetadata(state);
    if (name == "CanGoNext")
        return state.canGoNext;
    if (name == "CanGoPrevious")
        return state.canGoPrevious;
    if (name == "CanPlay")
        return state.canPlay;
    if (name == "CanPause")
        return state.canPause();
    if (name == "CanSeek")
        return state.canSeek;
    if (name == "Volume")
        return state.volume;
    if (name == "LoopStatus")
        return QString::fromLatin1(loopStatusName(state.loop));
    if (name == "Shuffle")
        return state.shuffle;
    return {};
}

// Main thread: one PropertiesChanged with the properties that changed since
// the last announcement, or nothing when none did.
void announce()
{
    g_announceQueued = false;
    MprisObject* service = g_service;
    if (!service)
        return;
    const MediaState state = currentMediaState();
    const std::vector<std::string> changed = changedPlayerProperties(g_announced, state);
    g_announced = state;
    if (changed.empty())
        return;
    QVariantMap values;
    for (const std::string& name : changed)
        values.insert(QString::fromStdString(name), propertyValue(name, state));
    QDBusMessage signal = QDBusMessage::createSignal(
        OBJECT_PATH, "org.freedesktop.DBus.Properties", "PropertiesChanged");
    signal << QString::fromLatin1(PLAYER_INTERFACE) << values << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

// From now on the cover of each track that plays is looked for on the
// finder's thread, which says when it knows it; the metadata then carries
// it. A play-all's worker has found it before it announces the track.
void followCoverArt()
{
    setCoverArtWanted(true);
    coverArtFinder().setOnFound([](const std::string&) { mediaStateMayHaveChanged(); });
    subscribeTransport([](const TransportState& state) {
        if (state.mode != PlayMode::Idle && !state.track.fullPath.empty())
            coverArtFinder().request(state.track.fullPath);
    });
}

// Main thread, after the first paint. Without a session bus, or when the
// object cannot be registered, Quaverly goes on without media controls.
// Where no bus is announced nothing is tried (no connection thread, no bus
// launched on our behalf).
void connectMediaControl()
{
    if (!sessionBusAnnounced())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Track starts go to the notification service whether or not the
    // media controls' names can be had.
    startTrackNotifications(bus);
    auto* service = new MprisObject(qApp);
    new MprisRootAdaptor(service);
    auto* player = new MprisPlayerAdaptor(service);
    if (!bus.registerVirtualObject(OBJECT_PATH, service)) {
        delete service;
        return;
    }
    // A second Quaverly takes the per-instance name the interface provides.
    if (!bus.registerService(QUAVERLY_MPRIS_BUS_NAME) &&
        !bus.registerService(QStringLiteral(QUAVERLY_MPRIS_BUS_NAME ".instance%1").arg(::getpid()))) {
        bus.unregisterObject(OBJECT_PATH);
        delete service;
        return;
    }
    service->relaySignals(bus, OBJECT_PATH);
    g_announced = currentMediaState();
    g_service = service;
    g_seeksTold = transportState().seekCount;
    subscribeTransport([player](const TransportState& state) {
        mediaStateMayHaveChanged();
        // Each seek the player confirmed, told at once with where it went.
        if (state.seekCount != g_seeksTold) {
            g_seeksTold = state.seekCount;
            emit player->Seeked(positionMicroseconds(state, PlayClock::now()));
        }
    });
    followCoverArt();
}

}  // namespace

void startMediaControl(HWND dialog)
{
    pmAfterFirstPaint(dialog, connectMediaControl);
}

void mediaStateMayHaveChanged()
{
    MprisObject* service = g_service;
    if (!service || g_announceQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(service, &announce, Qt::QueuedConnection);
}

QVariantMap mprisMetadata(const MediaState& state)
{
    QVariantMap map;
    const std::optional<NowPlaying> track = state.currentTrack();
    if (!track)
        return map;
    map.insert("mpris:trackid",
               QVariant::fromValue(QDBusObjectPath(QString::fromStdString(trackObjectPath(track->entryId)))));
    // Values of their own, which other programs also search and log: the
    // bidi controls removed, no isolates added (display_text.h).
    map.insert("xesam:title", fromBytes(trackTitle(*track, BidiGuard::ControlsRemoved)));
    const TrackFacts& facts = track->facts;
    if (!facts.artist.empty())
        map.insert("xesam:artist",
                   QStringList{fromBytes(shownOutsideText(facts.artist, BidiGuard::ControlsRemoved))});
    if (!facts.album.empty())
        map.insert("xesam:album", fromBytes(shownOutsideText(facts.album, BidiGuard::ControlsRemoved)));
    if (facts.length)
        map.insert("mpris:length",
                   qlonglong(std::chrono::duration_cast<std::chrono::microseconds>(*facts.length).count()));
    if (!track->fullPath.empty() && track->fullPath.front() == '/')
        map.insert("xesam:url", QString::fromLatin1(fileUrlFromPath(track->fullPath)));
    if (!state.artUrl.empty())
        map.insert("mpris:artUrl", QString::fromLatin1(state.artUrl));
    return map;
}

// ---- org.mpris.MediaPlayer2 ----------------------------------------------------

QString MprisRootAdaptor::identity() const { return QString::fromStdString(instanceIdentity()); }
QString MprisRootAdaptor::desktopEntry() const { return QStringLiteral(QUAVERLY_DESKTOP_ID); }
QStringList MprisRootAdaptor::supportedUriSchemes() const { return {QStringLiteral("file")}; }
QStringList MprisRootAdaptor::supportedMimeTypes() const { return {QStringLiteral("audio/mpeg")}; }
void MprisRootAdaptor::Raise() { mediaRaise(); }
void MprisRootAdaptor::Quit() { mediaQuit(); }

// ---- org.mpris.MediaPlayer2.Player ------------------------------------------------

QString MprisPlayerAdaptor::playbackStatus() const
{
    return QString::fromLatin1(playbackStatusName(currentMediaState().status));
}

QVariantMap MprisPlayerAdaptor::metadata() const { return mprisMetadata(currentMediaState()); }
// Worked out when asked, and never announced: a client that shows progress
// reads it and counts on from there at Rate.
qlonglong MprisPlayerAdaptor::position() const
{
    return positionMicroseconds(transportState(), PlayClock::now());
}
bool MprisPlayerAdaptor::canGoNext() const { return currentMediaState().canGoNext; }
bool MprisPlayerAdaptor::canGoPrevious() const { return currentMediaState().canGoPrevious; }
bool MprisPlayerAdaptor::canPlay() const { return currentMediaState().canPlay; }
bool MprisPlayerAdaptor::canPause() const { return currentMediaState().canPause(); }
bool MprisPlayerAdaptor::canSeek() const { return currentMediaState().canSeek; }
double MprisPlayerAdaptor::volume() const { return transportState().volume; }

QString MprisPlayerAdaptor::loopStatus() const
{
    return QString::fromLatin1(loopStatusName(currentMediaState().loop));
}

void MprisPlayerAdaptor::setLoopStatus(const QString& status)
{
    if (std::optional<LoopMode> mode = loopModeNamed(status.toStdString()))
        setLoopMode(*mode);
    else
        object_->refuse(QDBusError::InvalidArgs,
                        QStringLiteral("LoopStatus is None, Track or Playlist, not %1").arg(status));
}

bool MprisPlayerAdaptor::shuffle() const { return currentMediaState().shuffle; }

void MprisPlayerAdaptor::setShuffle(bool on) { ::setShuffle(on); }

void MprisPlayerAdaptor::setRate(double rate)
{
    if (rate == 0.0)
        runAfterReply(mediaPause);
    else if (rate != 1.0)
        object_->refuse(QDBusError::NotSupported, QStringLiteral("Quaverly plays at the normal rate only"));
}

void MprisPlayerAdaptor::setVolume(double volume)
{
    if (std::isnan(volume))
        object_->refuse(QDBusError::InvalidArgs, QStringLiteral("The volume is a number from 0.0 to 1.0"));
    else if (!mediaSetVolume(volume))
        object_->refuse(QDBusError::NotSupported,
                        QStringLiteral("Quaverly cannot change the volume of a player it does not control"));
}

void MprisPlayerAdaptor::Next() { runAfterReply(mediaNext); }
void MprisPlayerAdaptor::Previous() { runAfterReply(mediaPrevious); }
void MprisPlayerAdaptor::Pause() { runAfterReply(mediaPause); }
void MprisPlayerAdaptor::PlayPause() { runAfterReply(mediaPlayPause); }
void MprisPlayerAdaptor::Stop() { runAfterReply(mediaStop); }
void MprisPlayerAdaptor::Play() { runAfterReply(mediaPlay); }
// Both act only while CanSeek is true, after the reply; the record counts
// the seek once the player confirms it, and Seeked follows.
void MprisPlayerAdaptor::Seek(qlonglong offset)
{
    runAfterReply([offset] { mediaSeekBy(std::chrono::microseconds(offset)); });
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position)
{
    // Only a track id of the form the metadata gives names an entry.
    const QString prefix = QString::fromStdString(trackObjectPath(0)).chopped(1);
    const QString path = trackId.path();
    bool ok = false;
    const std::uint64_t entryId = path.startsWith(prefix) ? path.mid(prefix.size()).toULongLong(&ok) : 0;
    if (!ok || entryId == 0 || QString::fromStdString(trackObjectPath(entryId)) != path)
        return;
    runAfterReply([entryId, position] { mediaSetPosition(entryId, std::chrono::microseconds(position)); });
}

void MprisPlayerAdaptor::OpenUri(const QString& uri)
{
    // The entry is added now, so a refusal is this call's error; it plays
    // after the reply.
    std::uint64_t entryId = 0;
    const std::string error = mediaOpenUri(uri.toStdString(), g_refusals, entryId);
    if (error.empty()) {
        runAfterReply([entryId] { mediaPlayEntry(entryId); });
        return;
    }
    if (object_->fromBus())
        object_->replyError(fromBytes(error));
    // The user is told as after a drop, once the burst is over.
    if (!g_refusals.empty() && !g_refusalBoxOpen)
        refusalTimer().start();
}
