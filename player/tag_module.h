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
