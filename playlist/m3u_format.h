// M3U and M3U8 lists, plain and extended (#EXTM3U, #EXTINF). No window
// system here.
#pragma once

#include "playlist/list_entry_rules.h"

// The entries of an M3U list, read as the control says. With
// latin1Fallback (an .m3u file), a line that is not valid UTF-8 is read as
// Latin-1; otherwise it is UTF-8.
ListedEntries readM3u(ChunkedLines& lines, const ListPlace& place, bool latin1Fallback,
                      const ListReadControl& control);
ListedEntries readM3u(std::string_view bytes, const ListPlace& place, bool latin1Fallback);

// An extended M3U list in UTF-8 without a byte-order mark, LF line ends:
// "#EXTM3U", then "#EXTINF:<seconds or -1>,<title>" before each path. A
// path that is not valid UTF-8 is written as a file: URL.
std::string writeM3u(const std::vector<ListedEntry>& entries, const std::string& folder);
