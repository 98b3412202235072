// Files dropped on the playlist window.
#pragma once

#include "platform/pmwin.h"

#include <string>

// Adds every dropped item whose rendering mechanism is DRM_OS2FILE, in the
// order of the drag items, and tells in one message about files the playlist
// could not take. Other items are skipped silently.
void dropFiles(HWND owner, DRAGINFO* info);

// Whether a drag item's rendering mechanism text names a file.
bool isFileMechanism(const std::string& mechanismText);
