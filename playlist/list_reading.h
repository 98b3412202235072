// Reading lists and folders for the playlist on a thread of its own, so the
// window answers however large they are. Every way of adding files by name
// (a drop, Add file(s), the command line and other launches) and Load list
// go through here: each becomes one reading, read in the background and then
// added on the main thread as one addition, in the order they were asked
// for. One reading runs at a time; the others wait their turn, so files
// added while a list loads go after it. A reading that lasts shows the busy
// pointer and its count in the status line, and Esc cancels it.
//
// The main thread owns everything here; the worker thread has only the
// reading it was given, whose results the main thread takes once the worker
// has ended (it posts WM_LISTREAD to the list window as its last step).
#pragma once

#include "platform/pmwin.h"
#include "playlist/file_entry.h"

#include <functional>
#include <string>
#include <vector>

// Posted to the list window by the worker when its reading has ended;
// mp1 is the reading's number.
inline constexpr ULONG WM_LISTREAD = WM_USER + 0x41;

// What an add does with a named file that is missing or cannot be read.
enum class UnreadableFiles {
    Added,    // added all the same (a drop: the file manager vouches for it)
    LeftOut,  // left out silently (Add file(s))
    Told,     // left out and named in the message (the command line)
};

// Adds the files in order, each folder among them as its audio files
// (audioFilesInFolder), once the readings asked for before have ended. No
// more files are looked at than the playlist has room for; what it could
// not take is told in one message to owner. added, when given, is called
// with the index of the first entry added, when any was.
void queueFilesToAdd(HWND owner, std::vector<FileToAdd> files, UnreadableFiles unreadable,
                     std::function<void(int firstAdded)> added = {});

// Load list: the list is replaced by the entries of the list file once it
// has been read whole (up to the playlist's capacity); until then, and
// when the reading is cancelled or the file cannot be read, the old list
// stays.
void queueListLoad(HWND owner, const std::string& path);

// Esc: ends the reading in progress, which adds nothing; those queued
// behind it go on.
void cancelListReading();

// Clear list, and the main dialog closing: ends every reading, running or
// queued, and returns once the worker has ended. Nothing read arrives later.
void dropListReadings();

// Whether no reading runs or waits.
bool listReadingIdle();

// The list window's part: WM_LISTREAD, and WM_TIMER with TID_LISTREADING.
void listReadEnded(ULONG number);
void listReadingTick();

// The view that shows a lasting reading: the main dialog puts the text in
// its status line, and its own text back at nullptr. Main thread.
void setListReadingView(void (*show)(const char* text));
