// A small view of the play modes at the right end of the status line: a
// symbol for each mode that is on, named in words for screen readers, and
// hidden while none is. It takes its place from the status line and draws
// from the transport record alone, so it can be moved as a whole.
#pragma once

#include "platform/pmwin.h"
#include "player/transport.h"

#include <string>

// Makes the indicator in the dialog and keeps it showing the record's
// modes. Main thread, at the dialog's initialisation.
void createPlayModeIndicator(HWND dialog);

// What it shows: "↻" for a repeated list, "↻1" for a repeated track, "⇄"
// for shuffle, separated by a space; empty when no mode is on.
std::string playModeSymbols(LoopMode loop, bool shuffle);
// Its accessible name: the modes' names ("Repeat list, Shuffle").
std::string playModeWords(LoopMode loop, bool shuffle);
