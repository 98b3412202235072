// The audio files in a folder and its subfolders. No window system here.
#pragma once

#include <string>
#include <vector>

// Whether the path names a folder (after symbolic links).
bool isFolder(const std::string& path);

// The full paths of the audio files in the folder and, depth first, in its
// subfolders: each folder's names in byte order, a subfolder's files at its
// name's place. An audio file is a readable regular file whose content type
// (QMimeDatabase: name, then content where the name does not decide) is
// audio/*, playlists excluded (M3U and PLS have audio/ types too). A folder
// reached twice through symbolic links is walked once.
std::vector<std::string> audioFilesInFolder(const std::string& folder);
