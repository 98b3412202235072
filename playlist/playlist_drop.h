// Files dropped on the playlist window.
#pragma once

#include "platform/pmwin.h"

#include <functional>
#include <string>
#include <vector>

// Adds every dropped item whose rendering mechanism is DRM_OS2FILE, in the
// order of the drag items, a folder as the audio files inside it, and tells
// in one message about files the playlist could not take and folders with no
// audio files. Other items are skipped silently. The files are read and
// added in the background (queueFilesToAdd).
void dropFiles(HWND owner, DRAGINFO* info);

// Adds files and folders named by full paths as a drop on the list window
// adds them, in the background; files that cannot be read are named in the
// one message of the addition. added, when given, is called with the index
// of the first entry added, when any was.
void addFilesAsDropped(HWND owner, const std::vector<std::string>& paths,
                       std::function<void(int firstAdded)> added = {});

// Whether a drag item's rendering mechanism text names a file.
bool isFileMechanism(const std::string& mechanismText);
