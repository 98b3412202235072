#include "playlist/playlist_file_format.h"

#include "platform/crt/text_stream.h"
#include "playlist/add_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A line read with the limit that fills it completely did not end at a line
// feed: the line goes on, or the file ended right there.
constexpr std::size_t CUT_LINE_LENGTH = PLAYLIST_LINE_LIMIT - 1;

// Reads and drops the rest of a line whose first piece filled the limit.
void skipRestOfLine(crt::TextStream& stream)
{
    std::string piece;
    while (!stream.eof()) {
        piece.clear();
        if (!stream.readLine(piece, PLAYLIST_LINE_LIMIT) || piece.size() < CUT_LINE_LENGTH)
            return;
    }
}

std::string reason(int error)
{
    return error != 0 ? std::strerror(error) : "the file could not be written";
}

// The file a save replaces: the target of a symbolic link, else path.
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

// Creates an empty new file beside target under a name no one uses; returns
// its name, or an empty text with errno set.
std::string createFileBeside(const std::string& target)
{
    const auto [directory, base] = splitPath(target);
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

}  // namespace

std::optional<PlaylistFileContents> readPlaylistFile(const std::string& path)
{
    auto stream = crt::TextStream::open(path, crt::OpenMode::Read);
    if (!stream)
        return std::nullopt;
    PlaylistFileContents contents;
    std::string line;
    while (!stream->eof()) {
        line.clear();
        if (!stream->readLine(line, PLAYLIST_LINE_LIMIT))
            break;
        if (line.size() >= CUT_LINE_LENGTH) {
            ++contents.skippedLines;
            skipRestOfLine(*stream);
            continue;
        }
        if (!line.empty())
            contents.paths.push_back(line);
    }
    return contents;
}

bool writePlaylistFile(const std::string& path, const std::vector<std::string>& paths,
                       std::string& errorText)
{
    const std::string target = fileToReplace(path);
    const std::string newFile = createFileBeside(target);
    if (newFile.empty()) {
        errorText = reason(errno);
        return false;
    }
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::chmod(newFile.c_str(), old.st_mode & 07777);

    auto fail = [&](int error) {
        errorText = reason(error);
        ::unlink(newFile.c_str());
        return false;
    };
    auto stream = crt::TextStream::open(newFile, crt::OpenMode::Write);
    if (!stream)
        return fail(errno);
    for (const std::string& line : paths)
        if (!stream->write(line + "\n"))
            return fail(errno);
    if (!stream->flushAndSync())
        return fail(errno);
    if (!stream->close())
        return fail(errno);
    if (!crt::replaceFile(newFile, target))
        return fail(errno);
    return true;
}
