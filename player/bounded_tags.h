// A file's title, artist and album where its ID3v2 tag is too large to hand
// to TagLib, which reads a tag whole (pictures and all) into memory: the
// frames are listed by their headers (id3v2_frames.h) and only the three
// text frames are read, each no further than the longest text kept. An
// ID3v1 tag at the file's end fills what the ID3v2 tag leaves empty, as
// TagLib's reading of an MPEG file does.
#pragma once

#include "player/id3v2_frames.h"
#include "player/tag_module.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The largest ID3v2 tag (header included) given to TagLib; a larger one is
// read here. Real tags with a cover picture of a few hundred KB stay below.
constexpr std::uint64_t TAGLIB_TAG_LIMIT = 1024 * 1024;

// The texts of the tag at the start of the file open at fd (fileSize bytes):
// UTF-8, on one line, ends trimmed, at most TAG_TEXT_CHARACTERS each; empty
// where the tag has none or holds it in a frame that cannot be read.
TagTexts readBoundedTags(int fd, const id3v2::TagHeader& tag, std::uint64_t fileSize);

// One text frame's data (its encoding byte first) as UTF-8: ISO-8859-1,
// UTF-16 with a byte order mark, UTF-16BE or UTF-8; several values (2.4)
// joined by spaces; cut at TAG_TEXT_CHARACTERS, controls made spaces, ends
// trimmed. Bytes that are no text of the encoding become U+FFFD.
std::string id3v2TextFrame(std::string_view data);
