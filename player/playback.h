// Everything that plays: the selected file alone, the whole list on the
// play-all worker, Next, Prev, Stop and the pause. One player plays at a
// time: starting either kind of play first ends what plays, worker and
// session alike. Every command runs on the main thread and changes the
// transport record (player/transport.h), whose views show the result.
#pragma once

#include "platform/os2def.h"
#include "player/transport.h"
#include "playlist/playlist.h"

// The notices the play-all worker and a single play's watcher send to the
// transport window; the window's procedure hands them to transportNotice.
inline constexpr ULONG WM_TRACKSTARTED = 0x1000;   // WM_USER + 0; mp1: the entry index
inline constexpr ULONG WM_PLAYERSTARTED = 0x1002;  // mp1: the session whose player now runs; mp2: a PlayerStartKind
// How a track's player was started.
enum PlayerStartKind : ULONG {
    PLAIN_START = 0,          // the plain command: the player has no driver
    DRIVEN_START = 1,         // by its driver
    PLAIN_INSTEAD_START = 2,  // the plain command, for the parameters do not suit the driver
};
PlayerStartKind startKindOf(bool driven, bool parametersRefused);
inline constexpr ULONG WM_PLAYERENDED = 0x1003;    // mp1: the session that has ended; mp2: its SessionEnd
inline constexpr ULONG WM_PLAYALLENDED = 0x1004;   // the worker has ended by itself
inline constexpr ULONG WM_PLAYERREPORT = 0x1005;   // mp1: the driven session whose driver has a new report

// The window whose thread (the main thread) is sent the notices; the shell
// gives its main dialog when it opens.
void setTransportWindow(HWND window);
HWND transportWindow();  // any thread

// Whether msg is one of the notices above.
bool isTransportNotice(ULONG msg);
// Handles a notice on the main thread; answers 0.
MRESULT transportNotice(ULONG msg, MPARAM mp1, MPARAM mp2);

// The commands. playSelectedFile plays the entry at index, the list's
// selection (-1: none, nothing happens).
void playList();
// Play list from the entry at index instead of the top (an index that names
// no entry plays nothing, as the end of the list does).
void playListFrom(int index);
void stopPlayback();
void nextTrack();
void previousTrack();
void playSelectedFile(int index);
void stopSelectedFile();

// Holds the running player where it stands; false when nothing runs that
// could be held (idle, the pause between tracks, a track being started or
// stopped). Pausing a paused track changes nothing and answers true.
bool pauseTrack();
// Lets the held player go on; false when nothing was paused.
bool resumeTrack();

// Moves the driven player to a position of its track (clamped at 0), or
// by an offset from where it is; false when no driven player runs. The
// record counts the seek once the player confirms it.
bool seekTrackTo(PlayClock::duration position);
bool seekTrackBy(PlayClock::duration offset);

// The volume of every driven track from now on, the playing one included:
// linear amplitude in [0, 1], clamped.
void setPlayerVolume(double volume);

// A new action on the list (Clear list, files added) takes a failure that
// is over off the status line; a new play does so as it starts.
void forgetPlayerFailure();

// The play modes the next play-all and a running one follow.
void setLoopMode(LoopMode mode);
void setShuffle(bool on);

// Ends whatever plays: the play-all worker where it stands, a single play's
// watcher, and the current session. The record goes back to idle.
void endAllPlaying();

// Whether the file is gone (a file that is there but cannot be read is not:
// the player tells why). A track's start asks it of every track
// (startTrack), and a gone one gets no player.
bool trackFileMissing(const std::string& path);
// Which entries are known to be gone, for their list items to say so. The
// shell gives it (the entries it found gone when it brought back a list);
// without one no entry is. Called on the main thread.
using GoneFileCheck = bool (*)(std::uint64_t entryId, const std::string& path);
void setGoneFileCheck(GoneFileCheck check);
bool entryFileGone(const PlaylistEntry& entry);

// WM_TRACKSTARTED: beeps and shows the playing text of the entry.
MRESULT onTrackStarted(int index);

// The play-all worker's thread procedure; the parameter is not used.
void playAllWorker(ULONG);
// A single play's watcher: waits for the end of the session given as the
// parameter and tells the transport window.
void singlePlayWatcher(ULONG session);
