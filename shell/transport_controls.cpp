#include "shell/transport_controls.h"

#include "player/playback.h"
#include "playlist/playlist_window.h"
#include "resources/resource_ids.h"
#include "resources/texts.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// The track's length, when it is known and a position can be shown on it.
std::optional<milliseconds> lengthOf(const TransportState& state)
{
    const std::optional<milliseconds>& length = state.track.facts.length;
    if (!state.canStop() || state.track.index < 0 || !length || length->count() <= 0)
        return std::nullopt;
    return length;
}

// The position slider's arm for the elapsed time: thousandths of the length.
LONG positionStep(const TransportState& state, PlayClock::time_point now)
{
    const std::optional<milliseconds> length = lengthOf(state);
    if (!length)
        return 0;
    const auto elapsed = duration_cast<milliseconds>(elapsedTime(state, now));
    const LONG last = POSITION_STEPS - 1;
    return std::clamp<LONG>(LONG(elapsed.count() * last / length->count()), 0, last);
}

// Why a slider is disabled, or what it does while it is not.
const char* positionHelp(const TransportState& state)
{
    if (!state.playerRuns())
        return QT_TRANSLATE_NOOP("Quaverly", "The position can be set while a track plays");
    if (!state.driven)
        return QT_TRANSLATE_NOOP("Quaverly",
                                 "Quaverly cannot move this player in its track (it can with mpg123 and mpv)");
    if (!lengthOf(state))
        return QT_TRANSLATE_NOOP("Quaverly", "The track's length is not known: Left and Right seek 5 seconds");
    return QT_TRANSLATE_NOOP("Quaverly", "Drag to move in the track; Left and Right seek 5 seconds");
}

std::string volumeHelp(const TransportState& state)
{
    if (!state.playerRuns())
        return QT_TRANSLATE_NOOP("Quaverly", "The volume can be set while a track plays");
    if (!state.driven)
        return QT_TRANSLATE_NOOP("Quaverly",
                                 "Quaverly cannot set this player's volume (it can with mpg123 and mpv)");
    return fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "Volume %1 % (Ctrl+Up and Ctrl+Down change it)")),
                  {std::to_string(int(std::lround(state.volume * 100)))});
}

void setSlider(ULONG id, LONG position)
{
    WinSendDlgItemMsg(hwndMain, id, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
                      MPFROMLONG(ULONG(position)));
}

void enable(ULONG id, bool on)
{
    WinEnableWindow(WinWindowFromID(hwndMain, id), on ? TRUE : FALSE);
}

// The volume one key step from the present one, on the whole step.
double steppedVolume(double volume, int direction)
{
    const double steps = std::round(volume / KEY_VOLUME_STEP) + direction;
    return std::clamp(steps * KEY_VOLUME_STEP, 0.0, 1.0);
}

// After a command that was refused the row shows the record again, not
// where the user left a slider.
void redraw()
{
    showTransportControls(transportState(), PlayClock::now());
}

}  // namespace

void initTransportControls(HWND dialog)
{
    pmSetAccessibleName(WinWindowFromID(dialog, ID_POSITION), QT_TRANSLATE_NOOP("Quaverly", "Position in the track"));
    pmSetAccessibleName(WinWindowFromID(dialog, ID_VOLUME), QT_TRANSLATE_NOOP("Quaverly", "Volume"));
    WinSetAccelTable(0, WinLoadAccelTable(0, NULLHANDLE, ACCEL_MAIN), dialog);
}

void showTransportTime(const TransportState& state, PlayClock::time_point now)
{
    if (!WinIsWindow(NULLHANDLE, hwndMain))
        return;
    WinSetDlgItemText(hwndMain, ID_ELAPSED, elapsedText(state, now).c_str());
    setSlider(ID_POSITION, positionStep(state, now));
}

void showTransportControls(const TransportState& state, PlayClock::time_point now)
{
    if (!WinIsWindow(NULLHANDLE, hwndMain))
        return;
    showTransportTime(state, now);
    WinSetDlgItemText(hwndMain, ID_LENGTH, lengthText(state).c_str());
    setSlider(ID_VOLUME, LONG(std::lround(state.volume * (VOLUME_STEPS - 1))));
    enable(ID_POSITION, state.canSeek() && lengthOf(state).has_value());
    enable(ID_VOLUME, state.canSeek());
    pmSetHelpText(WinWindowFromID(hwndMain, ID_POSITION), positionHelp(state));
    pmSetHelpText(WinWindowFromID(hwndMain, ID_VOLUME), volumeHelp(state).c_str());
}

bool transportControlNotice(USHORT id, USHORT code, ULONG position)
{
    const TransportState& state = transportState();
    if (id == ID_POSITION) {
        // The track moves when the arm comes to rest, not while it is dragged.
        const std::optional<milliseconds> length = lengthOf(state);
        if (code == SLN_CHANGE && state.canSeek() && length &&
            seekTrackTo(*length * LONG(position) / (POSITION_STEPS - 1)))
            return true;
        if (code == SLN_CHANGE)
            redraw();
        return true;
    }
    if (id == ID_VOLUME) {
        // The volume follows the arm while it is dragged.
        if ((code == SLN_CHANGE || code == SLN_SLIDERTRACK) && state.canSeek())
            setPlayerVolume(double(position) / (VOLUME_STEPS - 1));
        else
            redraw();
        return true;
    }
    return false;
}

bool transportKeyCommand(USHORT id)
{
    const TransportState& state = transportState();
    switch (id) {
    case CMD_SEEKBACK: seekTrackBy(-KEY_SEEK_STEP); return true;
    case CMD_SEEKFORWARD: seekTrackBy(KEY_SEEK_STEP); return true;
    case CMD_VOLUMEUP:
    case CMD_VOLUMEDOWN:
        // As the volume slider: only while it can act.
        if (state.canSeek())
            setPlayerVolume(steppedVolume(state.volume, id == CMD_VOLUMEUP ? 1 : -1));
        return true;
    default: return false;
    }
}
