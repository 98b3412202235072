// What a track's file tells about it: the title, artist and album from its
// tags, and its playing time. Reading takes a few milliseconds (a 10 MB file
// is walked frame by frame), so the program reads through the background
// reader (track_facts_reader.h), never on the main thread.
#pragma once

#include "facts/tag_module.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

struct TrackFacts {
    std::string title;   // UTF-8, on one line; empty when the file has none
    std::string artist;
    std::string album;
    std::optional<std::chrono::milliseconds> length;  // nothing when not known

    bool operator==(const TrackFacts&) const = default;
};

// Tags through the tag module (tag_module.h), loaded at the first read and
// kept. A module that cannot be loaded leaves every track without tags (its
// length is still read), said once on standard error.
class TagReader {
public:
    explicit TagReader(std::string modulePath);
    TagReader(const TagReader&) = delete;
    TagReader& operator=(const TagReader&) = delete;

    // The program's own: the module installed beside the program
    // (../lib/quaverly from its folder, as installed), else the one in the
    // build tree the program was built in.
    static TagReader& program();

    // Reads the tags of the file at path into facts; false when there is no
    // module or the file cannot be opened.
    bool read(const std::string& path, bool mpegAudio, TrackFacts& facts);
    // Reads the file's embedded cover (tag_module.h); false when there is
    // no module, no readable file or no picture.
    bool readCover(const std::string& path, CoverPicture& picture);

private:
    void load();

    std::string modulePath_;
    std::once_flag loaded_;
    ReadTagsFunction read_ = nullptr;
    ReadCoverFunction readCover_ = nullptr;
};

// Reads the facts of the file at path (its bytes as they stand). Nothing
// when the file cannot be opened or is not a regular file; a file that holds
// no tags or no MPEG audio gives empty texts or an unknown length. Never
// blocks on a FIFO or device. The tags come through the program's reader,
// or the one given; a file whose ID3v2 tag is larger than TAGLIB_TAG_LIMIT
// is not given to it (bounded_tags.h), so memory and time stay bounded
// (under 2 MB) whatever the file holds.
std::optional<TrackFacts> readTrackFacts(const std::string& path);
std::optional<TrackFacts> readTrackFactsWith(const std::string& path, TagReader& tags);

// The name a track's tags give it: "Artist – Title" (an en dash between
// spaces), the title alone when there is no artist, empty without a title.
std::string tagName(const TrackFacts& facts);

// A playing time as the program shows it: "m:ss", or "h:mm:ss" from an hour
// on; seconds are cut, not rounded, so a shown time never runs ahead.
std::string formatDuration(std::chrono::milliseconds time);
