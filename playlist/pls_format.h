// PLS version 2 lists ([playlist], FileN, TitleN, LengthN). No window
// system here.
#pragma once

#include "playlist/list_entry_rules.h"

// The entries in the order of their numbers; keys in any case. A number
// with no FileN gives no entry.
ListedEntries readPls(ChunkedLines& lines, const ListPlace& place, const ListReadControl& control);
ListedEntries readPls(std::string_view bytes, const ListPlace& place);

// "[playlist]", FileN, TitleN and LengthN (-1 when unknown) for each entry
// from 1, then NumberOfEntries and Version=2; UTF-8, LF line ends. A path
// that is not valid UTF-8 is written as a file: URL.
std::string writePls(const std::vector<ListedEntry>& entries, const std::string& folder);
