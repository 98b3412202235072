// The tag size check of FLAC, Ogg, MP4, WAV, AIFF and ASF files on any
// bytes, under any of the names that choose the format: it ends (every walk
// is bounded), never reads out of bounds, and the texts its bounded reader
// gives are well-formed UTF-8 on one line, trimmed, and no longer than kept.
// The first byte of the input chooses the name; the rest is the file.
#include "facts/tag_size_check.h"
#include "fuzz_support.h"
#include "tag_text_checks.h"

#include <fcntl.h>
#include <unistd.h>

FUZZ_IN_WORK_DIRECTORY()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const char* const names[] = {"track.flac", "track.ogg", "track.opus", "track.m4a",
                                        "track.wav",  "track.aiff", "track.wma", "track"};
    if (size == 0)
        return 0;
    const char* name = names[data[0] % (sizeof names / sizeof names[0])];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    fuzz::putFile(name, bytes);
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    for (const std::uint64_t start : {std::uint64_t(0), std::uint64_t(bytes.size() / 2)}) {
        const tagsize::TagSize found = tagsize::tagSize(fd, start, bytes.size(), name);
        FUZZ_CHECK(fuzz::keepableTagTexts(tagsize::readTextsBounded(fd, found, bytes.size())));
    }
    ::close(fd);
    // Any bytes as a Vorbis comment structure.
    FUZZ_CHECK(fuzz::keepableTagTexts(tagsize::vorbisCommentTexts(bytes)));
    return 0;
}
