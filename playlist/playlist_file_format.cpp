#include "playlist/playlist_file_format.h"

#include "platform/crt/replace_file.h"

namespace {

// A line read with the limit that fills it completely did not end at a line
// feed: the line goes on, or the file ended right there.
constexpr std::size_t CUT_LINE_LENGTH = PLAYLIST_LINE_LIMIT - 1;

// Reads and drops the rest of a line whose first piece filled the limit;
// ends early once a stop is asked.
void skipRestOfLine(crt::TextStream& stream, const std::function<bool()>& stopAsked = {})
{
    std::string piece;
    while (!stream.eof()) {
        if (stopAsked && stopAsked())
            return;
        piece.clear();
        if (!stream.readLine(piece, PLAYLIST_LINE_LIMIT) || piece.size() < CUT_LINE_LENGTH)
            return;
    }
}

}  // namespace

std::optional<PlaylistFileContents> readPlaylistFile(const std::string& path)
{
    auto stream = crt::TextStream::open(path, crt::OpenMode::Read);
    if (!stream)
        return std::nullopt;
    return readPlaylistStream(*stream);
}

PlaylistFileContents readPlaylistStream(crt::TextStream& stream)
{
    return readPlaylistStream(stream, {});
}

PlaylistFileContents readPlaylistStream(crt::TextStream& stream, const ListReadControl& control)
{
    PlaylistFileContents contents;
    ListedEntries taken;  // what the taker counts; the lines go to contents
    EntryTaker taker(control, taken);
    std::string line;
    while (!stream.eof() && !taker.stop()) {
        line.clear();
        if (!stream.readLine(line, PLAYLIST_LINE_LIMIT))
            break;
        if (line.size() >= CUT_LINE_LENGTH) {
            ++contents.skippedLines;
            skipRestOfLine(stream, control.stopAsked);
            continue;
        }
        if (!line.empty() && taker.acceptsPath(line)) {
            contents.paths.push_back(line);
            taker.count();
        }
    }
    taker.stop();  // notes a stop that ended a long line's skipping
    contents.cancelled = taken.cancelled;
    if (taker.full() && !taken.cancelled) {
        // A few lines more, to tell a rest from the file's last line ends.
        constexpr int LOOK_AHEAD_LINES = 4;
        for (int i = 0; i < LOOK_AHEAD_LINES && !contents.restNotRead; ++i) {
            line.clear();
            if (!stream.readLine(line, PLAYLIST_LINE_LIMIT))
                break;
            contents.restNotRead = !line.empty() || i == LOOK_AHEAD_LINES - 1;
        }
    }
    return contents;
}

bool writePlaylistFile(const std::string& path, const std::vector<std::string>& paths,
                       std::string& errorText)
{
    const int error = crt::replaceFileContents(path, [&paths](crt::TextStream& out) {
        for (const std::string& line : paths)
            if (!out.write(line + "\n"))
                return false;
        return true;
    });
    if (error != 0)
        errorText = crt::errorText(error);
    return error == 0;
}
