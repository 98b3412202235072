// The main dialog's row of the track's time and volume, between its buttons
// and its status line: the elapsed time, the position slider, the length and
// the volume slider, drawn from the transport record alone; and what the
// user does with them and with the dialog's keys (Left and Right seek
// 5 seconds, Ctrl+Up and Ctrl+Down change the volume by 5 %). Only a driven
// player that runs can be moved or made louder: otherwise the sliders are
// disabled and their help text says why. Main thread.
#pragma once

#include "platform/pmwin.h"
#include "player/transport.h"

#include <chrono>

// How far the keys move the track and the volume.
inline constexpr std::chrono::seconds KEY_SEEK_STEP{5};
inline constexpr double KEY_VOLUME_STEP = 0.05;

// Names the sliders for assistive technology and gives the dialog its keys.
void initTransportControls(HWND dialog);

// Draws the row for the state at the moment now.
void showTransportControls(const TransportState& state, PlayClock::time_point now);
// Draws only what the clock moves: the time played and the position.
void showTransportTime(const TransportState& state, PlayClock::time_point now);

// WM_CONTROL of a slider of the row: true when it was one.
bool transportControlNotice(USHORT id, USHORT code, ULONG position);

// WM_COMMAND of one of the row's keys: true when it was one.
bool transportKeyCommand(USHORT id);
