#include "playlist/readable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int openReadableFile(const std::string& path, std::size_t* size)
{
    // Opened without blocking (a FIFO with no writer would hang a plain
    // open), then asked what it is: the answer is about the file that was
    // opened, not one that took its name in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (size)
        *size = std::size_t(info.st_size);
    return fd;
}

bool isReadableFile(const std::string& path)
{
    const int fd = openReadableFile(path);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}
