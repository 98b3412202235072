// The size of the tags TagLib would read whole from a FLAC, Ogg, MP4, WAV,
// AIFF or ASF file, judged from the file's own headers by seeking past
// everything else, before TagLib sees the file: TagLib reads a FLAC file's
// metadata blocks (pictures of up to 16 MB each, any number of them), an
// Ogg stream's comment packet, an MP4 file's item list (its "covr"
// pictures), a WAV or AIFF file's tag chunks and an ASF header whole into
// memory. A file whose tags are larger than TAGLIB_TAG_LIMIT is read here
// instead: the Vorbis comments of FLAC and Ogg files and the text items of
// an MP4 file by a reader that takes no more than OWN_TAG_READ_LIMIT bytes
// of them; WAV, AIFF and ASF files are left without texts. A file named as
// FLAC or Ogg whose marker stands further in than 64 KiB (TagLib
// searches the whole file for it) is not given to TagLib either.
#pragma once

#include "facts/tag_module.h"

#include <cstdint>
#include <string_view>

namespace tagsize {

enum class Format { Unknown, Flac, Ogg, Mp4, Riff, Aiff, Asf };

// The most bytes of a file's comments or text items this reader reads.
constexpr std::uint64_t OWN_TAG_READ_LIMIT = 64 * 1024;

struct TagSize {
    Format format = Format::Unknown;
    // The bytes TagLib would read of the tags, headers that lead to them
    // included; at least TAGLIB_TAG_LIMIT + 1 when the walk found more than
    // that, whatever lies further.
    std::uint64_t bytes = 0;
    std::uint64_t start = 0;  // where the format's own bytes begin
};

// The format of the file open at fd (fileSize bytes) as TagLib takes it
// (by the ending of its path, else by its first bytes from start on, after
// an ID3v2 tag where one leads it), and its tags' size.
TagSize tagSize(int fd, std::uint64_t start, std::uint64_t fileSize, std::string_view path);

// The title, artist and album of a file (as tagSize found it) whose tags are too
// large for TagLib, read within OWN_TAG_READ_LIMIT bytes; empty where the
// format gives none this way.
TagTexts readTextsBounded(int fd, const TagSize& tags, std::uint64_t fileSize);

// The title, artist and album in a Vorbis comment structure (vendor string,
// count, then "NAME=value" fields; names compared without case), of which
// data may be only the first part: fields cut by its end are left out. Each
// text is the values of its name joined by spaces, as TagLib joins them.
TagTexts vorbisCommentTexts(std::string_view data);

}  // namespace tagsize
