// The files a standard file dialog returned.
#pragma once

#include "platform/pmwin.h"

#include <string>
#include <vector>

// The fully qualified names chosen, in the dialog's order; none unless the
// user confirmed the dialog.
std::vector<std::string> chosenFiles(const FILEDLG& dialog);

// Runs the standard file dialog, centred, of the kind given (FDS_* flags),
// with its title and the name pattern in its file field, and returns the
// names chosen. With types (a table ended by a null pointer), the dialog
// offers those file types, the first one chosen.
std::vector<std::string> chooseFiles(HWND owner, ULONG kind, const char* title,
                                     const char* pattern, const char* const* types = nullptr);
