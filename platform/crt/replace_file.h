// The one way the program replaces a file it keeps: the song database, the
// settings file, playlist files and the user profile.
#pragma once

#include "platform/crt/text_stream.h"

#include <functional>
#include <string>

namespace crt {

// Writes the file's new contents: true when every write it made succeeded.
using ContentsWriter = std::function<bool(TextStream& out)>;

// Writes a new file beside `path` through writeContents, puts it on disk and
// renames it over `path` in one atomic step, so `path` always holds either
// its old contents or the whole new ones; the directory is synced so the
// rename survives a crash. When `path` is a symbolic link, the file it
// points to is replaced and the link stays; the new file keeps the old
// one's permissions. Returns 0 when the file was replaced; otherwise the
// errno value that stopped it (EIO when writeContents failed on its own),
// with `path` untouched and no new file left behind.
int replaceFileContents(const std::string& path, const ContentsWriter& writeContents);

// The reason for an errno value as a short text for a message.
std::string errorText(int error);

}  // namespace crt
