// Playlist files: one full path per line, CR LF line ends, read and written
// through the program's text streams. No window system here.
#pragma once

#include "platform/crt/text_stream.h"
#include "playlist/list_entry_rules.h"

#include <optional>
#include <string>
#include <vector>

// The longest line a playlist file is read with: lines of up to 254
// characters come whole; a longer line is skipped as a whole and counted.
inline constexpr int PLAYLIST_LINE_LIMIT = 256;

struct PlaylistFileContents {
    std::vector<std::string> paths;  // the non-empty lines, in file order
    int skippedLines = 0;            // lines too long to be read whole
    bool restNotRead = false;        // reading stopped at the room, before the end
    bool cancelled = false;
};

// Nothing when the file cannot be opened. A Ctrl-Z ends the file, CR bytes
// are dropped and a last line without a line feed counts.
std::optional<PlaylistFileContents> readPlaylistFile(const std::string& path);

// The same read from a stream already open at the file's start. Reading
// stops once `room` lines were kept (see ListReadControl, whose takesSlot
// gets each line as an entry's path), or soon after a stop is asked.
PlaylistFileContents readPlaylistStream(crt::TextStream& stream);
PlaylistFileContents readPlaylistStream(crt::TextStream& stream, const ListReadControl& control);

// Writes the paths, one a line, to a new file beside path and renames it
// into place only when every line was written and flushed to disk, so a
// failed save leaves the old file as it was and no new file behind. When
// path is a symbolic link, the file it points to is replaced. The new file
// keeps the old file's permissions. On failure returns false with the
// reason in errorText.
bool writePlaylistFile(const std::string& path, const std::vector<std::string>& paths,
                       std::string& errorText);
