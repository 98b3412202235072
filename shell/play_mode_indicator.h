// A small view of the play modes in the time row, between the track's
// length and the volume (the template's ID_PLAYMODES): a symbol for each
// mode that is on, named in words for screen readers, and hidden while none
// is. It draws from the transport record alone.
#pragma once

#include "platform/pmwin.h"
#include "player/transport.h"

#include <string>

// Keeps the dialog's indicator showing the record's modes. Main thread, at
// the dialog's initialisation.
void startPlayModeIndicator(HWND dialog);

// What it shows: "↻" for a repeated list, "↻1" for a repeated track, "⇄"
// for shuffle, separated by a space; empty when no mode is on.
std::string playModeSymbols(LoopMode loop, bool shuffle);
// Its accessible name: the modes' names ("Repeat list, Shuffle").
std::string playModeWords(LoopMode loop, bool shuffle);
