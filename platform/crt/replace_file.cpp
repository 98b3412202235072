#include "platform/crt/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace crt {

namespace {

// The file a replace writes: the target of a symbolic link, else path.
std::string fileToReplace(const std::string& path)
{
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        auto target = std::filesystem::canonical(path, ec);
        if (!ec)
            return target.string();
    }
    return path;
}

// The directory part of a path, "/" kept; "." for a bare name.
std::string directoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Creates an empty new file beside target under a name no one uses; returns
// its name, or an empty text with errno set.
std::string createFileBeside(const std::string& target)
{
    const auto slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = directory + "." + base + ".saving-" + std::to_string(::getpid()) +
                                 "-" + std::to_string(++counter);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

void syncDirectory(const std::string& directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

int replaceFileContents(const std::string& path, const ContentsWriter& writeContents)
{
    const std::string target = fileToReplace(path);
    const std::string newFile = createFileBeside(target);
    if (newFile.empty())
        return errno != 0 ? errno : EIO;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::chmod(newFile.c_str(), old.st_mode & 07777);

    auto fail = [&newFile](int error) {
        ::unlink(newFile.c_str());
        return error != 0 ? error : EIO;
    };
    auto stream = TextStream::open(newFile, OpenMode::Write);
    if (!stream)
        return fail(errno);
    const bool written = writeContents(*stream);
    if (stream->error() != 0)
        return fail(stream->error());
    if (!written)
        return fail(EIO);
    if (!stream->flushAndSync() || !stream->close())
        return fail(stream->error());
    if (std::rename(newFile.c_str(), target.c_str()) != 0)
        return fail(errno);
    syncDirectory(directoryOf(target));
    return 0;
}

std::string errorText(int error)
{
    return std::strerror(error);
}

}  // namespace crt
