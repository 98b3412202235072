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
// points to is replaced (or, for a link that points to no file yet,
// created) and the link stays; the new file keeps the old one's
// permissions. Returns 0 when the file was replaced; otherwise the errno
// value that stopped it (EIO when writeContents failed on its own), with
// `path` untouched and no new file left behind.
//
// The new file is written through the one descriptor that created it. Where
// the file system allows, it has no name until it is complete, so a crash
// while it is written leaves nothing; it is then named
// ".<name>.saving-<pid>-<n>" beside the target for the moment before the
// rename (or for the whole save where unnamed files are not supported).
// The saving process holds a lock on it throughout, and a crash leaves at
// most that one file, which removeAbandonedSaves takes away. When the
// target lies in another folder than the current one, a symbolic link
// ".quaverly.saving-<pid>-<n>" in the current folder points to the named
// new file for as long as it has its name, so that the cleaning of the
// current folder finds it too.
int replaceFileContents(const std::string& path, const ContentsWriter& writeContents);

// Removes from the directory the new files of replaces whose process ended
// before it finished: names of the form ".<name>.saving-<pid>-<n>", regular
// files of this user's, whose process is gone (or is this one, which has
// not begun a replace yet when this runs at start-up) and on which no one
// holds the lock; and such a link of the same form, of this user's, with
// the abandoned new file in another folder that it points to, when that
// file has a name of the same process. Anything else is left alone. Run at
// start-up on the current folder.
void removeAbandonedSaves(const std::string& directory);

// The reason for an errno value as a short text for a message.
std::string errorText(int error);

// For tests of crashes: the steps of a replace, in order.
enum class ReplaceStep {
    Created,   // the new file exists (unnamed where supported), nothing written
    Written,   // writeContents returned
    Synced,    // the new contents are on disk and the stream is closed
    Named,     // the new file has its ".saving" name beside the target
    Replaced,  // renamed over the target; the directory not synced yet
};
struct ReplaceTestHooks {
    void (*atStep)(ReplaceStep) = nullptr;  // called at each step of every replace
    bool namedFilesOnly = false;            // never try an unnamed file
};
void setReplaceTestHooks(const ReplaceTestHooks& hooks);

}  // namespace crt
