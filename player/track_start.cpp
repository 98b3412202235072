/*
 * Starts one track's player, either as a plain command or as a driven mpg123 or mpv session, and
 * keeps a PlayerDriver for a driven session under its session id. When that session ends,
 * completeSessionEnd asks the driver for its outcome within a bound, stores it on the end as a
 * failure text and drops the driver. refusedEnd gives a track that never started an end of the
 * same shape.
 */
#include "player/track_start.h"

#include "platform/pmwin.h"
#include "player/playback.h"
#include "player/player_driver.h"
#include "resources/texts.h"

#include <memory>

namespace {

// How long the end of a session waits for its driver to read the channel's
// end: the player is gone by then, so this is a moment.
constexpr auto DRIVER_END_BOUND = std::chrono::milliseconds(1000);

}  // namespace

TrackStart startTrack(const PlayerSettings& player, const PlaylistEntry& entry)
{
    TrackStart start;
    const std::string path = entry.fullPath();
    // A refused start keeps session.rc at NO_ERROR and sessionId at 0, so callers must test
    // refused() rather than rc.
    if (trackFileMissing(path)) {
        start.refusal = localText(QT_TRANSLATE_NOOP("Quaverly", "the file cannot be found"));
        return start;
    }
    const DriverChoice choice = chooseDriver(player);
    start.parametersRefused = choice.parametersRefused;
    if (choice.kind == DriverKind::Plain) {
        start.session = startPlayerSessionQuietly(buildPlayerCommand(player, entry));
        return start;
    }
    const double volume = startVolume();
    int channel = -1;
    // mpg123 is driven over the player's standard streams and mpv over a descriptor of its own;
    // only mpv's command is given the track and its start volume.
    if (choice.kind == DriverKind::Mpg123)
        start.session = startDrivenSessionQuietly(mpg123RemoteCommand(player), PlayerChannel::Stdio,
                                                  &channel);
    else
        start.session = startDrivenSessionQuietly(
            mpvDrivenCommand(player, trackArgument(path), volume), PlayerChannel::Descriptor,
            &channel);
    // On a failed start no driver is kept, so completeSessionEnd later finds none and leaves the
    // end undriven.
    if (start.session.rc != NO_ERROR)
        return start;
    start.driver = choice.kind;
    const ULONG session = start.session.sessionId;
    // Posted: the driver's thread never waits for this one.
    auto onReport = [session] {
        WinPostMsg(transportWindow(), WM_PLAYERREPORT, MPFROMLONG(session), 0);
    };
    keepDriver(session, std::make_shared<PlayerDriver>(choice.kind, channel, session, path, volume,
                                                       onReport));
    return start;
}

void completeSessionEnd(ULONG session, SessionEnd& end)
{
    const std::shared_ptr<PlayerDriver> driver = driverOf(session);
    if (!driver)
        return;
    const DriverOutcome outcome = driver->outcome(DRIVER_END_BOUND);
    end.driven = true;
    end.drivenFailure = drivenFailureText(driver->kind(), outcome, end.exitStatus, end.errorLine);
    forgetDriver(session);
}

SessionEnd refusedEnd(const std::string& refusal)
{
    SessionEnd end;
    end.driven = true;
    end.drivenFailure = refusal;
    return end;
}
