// Folders dropped, named on the command line or opened through the media
// controls: each stands for the audio files inside it.
#pragma once

#include "playlist/file_entry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The files with every folder among them replaced by its audio files
// (audioFilesInFolder), in place. A folder with none is noted in refusals.
std::vector<FileToAdd> withFoldersOpened(const std::vector<FileToAdd>& files, EntryRefusals& refusals);

// For the media controls' OpenUri: nothing when the path is no folder.
// Otherwise adds the folder's audio files as a drop would and selects the
// first of them, whose id goes to firstEntryId for the caller to play; what
// was refused is noted in refusals too. The answer is empty when any file
// was added, else the message that tells why none was (an empty folder, a
// full list).
std::optional<std::string> addFolderEntries(const std::string& path, EntryRefusals& refusals,
                                            std::uint64_t& firstEntryId);
