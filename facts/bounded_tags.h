// A file's title, artist and album where its tags are too large to hand to
// TagLib, which reads a tag whole (pictures and all) into memory: an ID3v2
// tag at the start or an APE tag at the end (whose items can hold
// pictures too) over TAGLIB_TAG_LIMIT. The ID3v2 frames are listed by their
// headers (id3v2_frames.h) and only the three text frames are read, each no
// further than the longest text kept. An ID3v1 tag at the file's end fills
// what the ID3v2 tag leaves empty, as TagLib's reading of an MPEG file does;
// the APE tag is not read.
#pragma once

#include "facts/id3v2_frames.h"
#include "facts/tag_module.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The largest ID3v2 or APE tag (headers included) given to TagLib; a file
// with a larger one is read here. Real tags with a cover picture of a few
// hundred KB stay below.
constexpr std::uint64_t TAGLIB_TAG_LIMIT = 1024 * 1024;

// The bytes an APE tag at the end of the file open at fd (fileSize bytes)
// takes, header and footer included; 0 when it has none.
std::uint64_t apeTagSize(int fd, std::uint64_t fileSize);

// The texts of the ID3v2 tag at the start of the file open at fd (fileSize
// bytes; tag is its header, or null when it has none) and of an ID3v1 tag
// at its end: UTF-8, on one line, ends trimmed, at most TAG_TEXT_CHARACTERS
// each; empty where the tags have none or hold it in a frame that cannot be
// read.
TagTexts readBoundedTags(int fd, const id3v2::TagHeader* tag, std::uint64_t fileSize);

// One text frame's data (its encoding byte first) as UTF-8: ISO-8859-1,
// UTF-16 with a byte order mark, UTF-16BE or UTF-8; several values (2.4)
// joined by spaces; cut at TAG_TEXT_CHARACTERS, controls made spaces, ends
// trimmed. Bytes that are no text of the encoding become U+FFFD.
std::string id3v2TextFrame(std::string_view data);
