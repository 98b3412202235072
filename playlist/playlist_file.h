// Playlist files: one full path per line.
#pragma once

#include "platform/pmwin.h"

void savePlaylist(HWND owner);
void loadPlaylist(HWND owner);
