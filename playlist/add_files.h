// Adding files chosen in the standard file dialog.
#pragma once

#include "platform/pmwin.h"

void addFiles(HWND owner);
