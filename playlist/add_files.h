// Adding files chosen in the standard file dialog.
#pragma once

#include "platform/pmwin.h"

#include <string>

void addFiles(HWND owner);

// A regular file that opens for reading; directories and special files
// (a FIFO would block the open) are not.
bool isReadableFile(const std::string& path);
