#include "playlist/readable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool isReadableFile(const std::string& path)
{
    // Opened without blocking (a FIFO with no writer would hang a plain
    // open), then asked what it is: the answer is about the file that was
    // opened, not one that took its name in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}
