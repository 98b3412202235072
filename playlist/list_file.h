// Loading and saving a playlist file in whichever format it has or its
// name asks for. No window system here.
#pragma once

#include "playlist/list_entry_rules.h"
#include "playlist/list_format.h"

#include <optional>
#include <string>
#include <vector>

// The entries of the list file at path, in its format (formatForReading);
// nothing when the file cannot be opened. Relative locations are taken from
// the file's own folder.
std::optional<ListedEntries> readListFile(const std::string& path);
// The same, read a chunk at a time as the control says: the work and the
// memory follow the room, never the file's size.
std::optional<ListedEntries> readListFile(const std::string& path, const ListReadControl& control);

// Writes the entries in the format the name asks for (formatForSaving),
// replacing the file only when every byte was written. The own format keeps
// the paths only. On failure returns false with the reason in errorText.
bool writeListFile(const std::string& path, const std::vector<ListedEntry>& entries,
                   std::string& errorText);

// The bytes a list in that format holds for these entries, as saved in
// `folder` (M3U and PLS write paths inside it relative to it).
std::string listFileBytes(ListFormat format, const std::vector<ListedEntry>& entries,
                          const std::string& folder);

// The entries read from these bytes as a list in that format.
ListedEntries listFromBytes(ListFormat format, std::string_view bytes, const ListPlace& place,
                            bool latin1Fallback);
