// A file system of a few pages (tmpfs), to see what a save does when the
// disk is full. It is mounted in a mount namespace of the calling thread's
// own, so no other process sees it and it is gone however the test ends.
// Mounting needs root, as the tests have in CI; otherwise why() says what
// failed.
#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

class SmallFileSystem {
public:
    explicit SmallFileSystem(std::string at) : at_(std::move(at))
    {
        ::mkdir(at_.c_str(), 0755);
        if (::unshare(CLONE_NEWNS) != 0)
            why_ = std::string("unshare: ") + std::strerror(errno);
        else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            why_ = std::string("making mounts private: ") + std::strerror(errno);
        else if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
            why_ = std::string("mounting tmpfs: ") + std::strerror(errno);
        else
            mounted_ = true;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

    // Writes a file "filler" until not one byte more fits; true when it did.
    bool fill() const
    {
        const int fd = ::open((at_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        char block[4096] = {};
        bool full = false;
        for (int i = 0; i < 1024 && !full; ++i) {  // a watchdog: 4 MiB at most
            const ssize_t n = ::write(fd, block, sizeof block);
            full = n < 0 && errno == ENOSPC;
        }
        for (int i = 0; i < 4096 && !full; ++i)
            full = ::write(fd, block, 1) < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    std::string at_;
    std::string why_;
    bool mounted_ = false;
};
