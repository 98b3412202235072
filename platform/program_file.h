// Files that come with the program (its supervisor, its tag module): found
// beside the running program as installed, else where the build put them,
// for a program run from its build tree (the tests).
#pragma once

#include <string>

// The file at `fromProgramFolder` (a path relative to the running program's
// folder) when it is there and `access` allows `mode` (R_OK, X_OK), else
// `buildPath` when that is given and allows it; empty when neither does.
std::string findProgramFile(const std::string& fromProgramFolder, const char* buildPath, int mode);
