// Keeps the state file (shell/state_file.h) in step with the running
// Quaverly, and brings back at start what it holds: the volume and the play
// modes for every launch, the playlist and the place in it for the desktop
// launch only. The writes go through a thread of its own, coalesced: a
// change of the list or of the track is on disk within a second, the
// position of a playing track every five seconds, and nothing is written
// (nor does anything wake up) while nothing changes.
#pragma once

#include "platform/pmwin.h"

// Starts keeping the state file of the current folder (the data folder).
// A folder launch's file is read now and its volume and play modes applied;
// with keepsList (the desktop launch) the file is read by restoreSession,
// after the first paint, and the list and the place are kept from then on.
// Before the main dialog opens.
void startSessionKeeper(bool keepsList);

// Whether the desktop launch's state waits for restoreSession: the files of
// the launch are added after it.
bool sessionToRestore();

// The main dialog has created its list box: changes of the list and of the
// transport record are kept from here on.
void connectSessionKeeper(HWND dialog);

// Reads the desktop launch's state file, applies its volume and play modes,
// puts the remembered list back and selects the entry that played last, so
// the dialog's header shows it; nothing plays. A state file that could not
// be read is told here, once, on the status line. Main thread, once.
void restoreSession();

// Play list as the button and the media controls' Play press it: the first
// one after a restore starts at the remembered entry, and its position once
// the player can seek; later ones start at the top.
void sessionPlayList();

// The dialog hands the keeper's own notices to sessionNotice.
bool isSessionNotice(ULONG msg);
MRESULT sessionNotice(ULONG msg, MPARAM mp1, MPARAM mp2);

// Writes what is still due and ends the writer. After the playing has ended,
// so the place is where the last track stopped.
void finishSessionKeeper();
