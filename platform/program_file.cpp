/*
 * Finds a file shipped with the program, trying the path beside the running executable first and
 * the given build path second, each accepted only if access() allows the mode.
 */
#include "platform/program_file.h"

#include <climits>
#include <unistd.h>

std::string findProgramFile(const std::string& fromProgramFolder, const char* buildPath, int mode)
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        const std::string exe(self, size_t(length));
        // When the path has no slash, rfind gives npos and npos + 1 wraps to 0, so the relative
        // path is used alone.
        const std::string beside = exe.substr(0, exe.rfind('/') + 1) + fromProgramFolder;
        if (::access(beside.c_str(), mode) == 0)
            return beside;
    }
    if (buildPath && ::access(buildPath, mode) == 0)
        return buildPath;
    return {};
}
