// XSPF lists: <playlist> in the XSPF namespace, its <trackList> and each
// <track>'s <location>, <title> and <duration>. Read with QXmlStreamReader,
// written with QXmlStreamWriter. No window system here.
#pragma once

#include "playlist/list_entry_rules.h"

class QXmlStreamReader;

// Whether the text's root element is an XSPF <playlist>.
bool hasXspfRoot(std::string_view bytes);

// The tracks in order; a track's first location is its file (a file: URL,
// or a URI reference relative to the list's folder). A text that is not
// well-formed XML gives no entries and the parser's reason in error.
ListedEntries readXspf(std::string_view bytes, const ListPlace& place);
// The same from a reader over a file, read as the control says: it stops
// at the room, and a fault behind the last track read is then not looked for.
// inputCut, when given, tells whether the reader's device stopped giving
// bytes at its limit: a list cut there keeps the entries read before the cut,
// with the rest told as not read, instead of failing as a broken document.
ListedEntries readXspf(QXmlStreamReader& xml, const ListPlace& place, const ListReadControl& control,
                       const bool* inputCut = nullptr);

// An XSPF list in UTF-8: each entry's percent-encoded file: URL, its title
// when it has one that XML can carry, and its duration in ms when known.
std::string writeXspf(const std::vector<ListedEntry>& entries);
