// Files dropped on the playlist window.
#pragma once

#include "platform/pmwin.h"

#include <string>
#include <vector>

// Adds every dropped item whose rendering mechanism is DRM_OS2FILE, in the
// order of the drag items, a folder as the audio files inside it, and tells
// in one message about files the playlist could not take and folders with no
// audio files. Other items are skipped silently.
void dropFiles(HWND owner, DRAGINFO* info);

// Adds files and folders named by full paths as if they were dropped on the
// list window: one message tells about files that cannot be read; the others go to the
// list as a drop, with its song-name lookups, refusals and message.
void addFilesAsDropped(HWND owner, HWND list, const std::vector<std::string>& paths);

// Whether a drag item's rendering mechanism text names a file.
bool isFileMechanism(const std::string& mechanismText);
