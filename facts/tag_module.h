// The interface of the tag module (quaverly-tags.so): TagLib and the code
// that reads tags through it, built apart from the program, which loads it
// at the first file whose tags it reads (track_facts.cpp). A program that
// starts, shows its window and plays never maps TagLib, its C++ stream
// set-up or its relocations before the first tag is wanted.
#pragma once

#include <cstddef>
#include <string>

// The most characters kept of a tag's text, whoever reads it: more than any
// view shows, and no text read from a file is larger.
constexpr std::size_t TAG_TEXT_CHARACTERS = 1024;

struct TagTexts {
    std::string title;  // UTF-8, on one line, ends trimmed, at most TAG_TEXT_CHARACTERS; empty when none
    std::string artist;
    std::string album;
};

// The module's one entry point: reads the tags of the regular file at path;
// with mpegAudio, a file TagLib does not know by its name is read as MPEG
// audio. False when the file cannot be opened; no tags leave texts empty.
using ReadTagsFunction = bool (*)(const char* path, bool mpegAudio, TagTexts* tags);
inline constexpr const char* READ_TAGS_SYMBOL = "quaverly_read_tags";

// The embedded front cover of a file: the picture's bytes and its MIME type
// as the tag gives it.
struct CoverPicture {
    std::string data;
    std::string mimeType;
};

// Reads the file's ID3v2 front cover (picture type 3), else its first
// picture; false when the file cannot be opened or holds no picture. The
// caller has judged the pictures' sizes from the frame headers first
// (id3v2_picture_size.h): TagLib reads the whole tag.
using ReadCoverFunction = bool (*)(const char* path, CoverPicture* picture);
inline constexpr const char* READ_COVER_SYMBOL = "quaverly_read_cover";
