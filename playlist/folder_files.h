// The audio files in a folder and its subfolders. No window system here.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Whether the path names a folder (after symbolic links).
bool isFolder(const std::string& path);

// How much a folder walk may take and how it is stopped: it ends once
// `room` files were taken. takesSlot, when given, says whether the
// playlist can keep a file (and notes why not); a file refused so takes no
// slot. The walk also ends soon after stopAsked() holds; progress counts the
// files taken so far, for a view on another thread.
struct FolderWalkControl {
    std::size_t room = SIZE_MAX;
    std::function<bool(const std::string& path)> takesSlot;
    std::function<bool()> stopAsked;
    std::atomic<int>* progress = nullptr;
};

struct AudioFiles {
    std::vector<std::string> paths;  // full paths, in walking order
    bool restNotRead = false;        // the walk stopped at the room with names left
    bool cancelled = false;
};

// The full paths of the audio files in the folder and, depth first, in its
// subfolders: each folder's names in byte order, a subfolder's files at its
// name's place. An audio file is a readable regular file whose content type
// (QMimeDatabase: name, then content where the name does not decide) is
// audio/*, playlists excluded (M3U and PLS have audio/ types too). A folder
// reached twice through symbolic links is walked once. Each folder's names
// are listed and sorted (names only, as the order needs them); nothing
// behind the file that filled the room is looked at.
AudioFiles audioFilesInFolder(const std::string& folder, const FolderWalkControl& control);
std::vector<std::string> audioFilesInFolder(const std::string& folder);
