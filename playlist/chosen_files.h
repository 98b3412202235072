// The files a standard file dialog returned.
#pragma once

#include "platform/pmwin.h"

#include <string>
#include <vector>

// The fully qualified names chosen, in the dialog's order; none unless the
// user confirmed the dialog.
std::vector<std::string> chosenFiles(const FILEDLG& dialog);
