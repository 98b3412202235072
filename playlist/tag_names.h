// Tag names in the playlist's list items: every added file is handed to the
// track facts reader, and each time it has read new facts the list window
// gets WM_TRACKFACTSREAD and brings the items of entries without a song name
// up to date.
#pragma once

#include "platform/pmwin.h"
#include "playlist/playlist.h"

#include <string>

// Posted to the list window by the reader's thread; at most one waits in
// the queue at a time.
inline constexpr ULONG WM_TRACKFACTSREAD = WM_USER + 0x40;

// Has the facts of the file at fullPath read in the background; list is the
// window that hears when they are known. Returns at once.
void requestTagName(HWND list, const std::string& fullPath);

// Shows each entry's shownName() in its item where the item says otherwise,
// and the item's details. Main thread, on WM_TRACKFACTSREAD.
void showTagNames(HWND list);

// What item index shows besides its text, so entries of the same name can be
// told apart: its length at the right edge once known ("missing" instead for
// a file found gone), and its full path as its tooltip. Main thread.
void showItemDetails(HWND list, int index, const PlaylistEntry& entry);
