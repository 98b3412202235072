// The bounded ID3v2 reader on any bytes: every frame it lists lies inside
// the tag, in order and without overlap, within the frame limit; the texts
// it gives are well-formed UTF-8 on one line, trimmed, and no longer than
// kept; the picture-size question agrees with the list of frames; and it
// never reads out of bounds or hangs.
#include "facts/bounded_tags.h"
#include "facts/id3v2_frames.h"
#include "facts/id3v2_picture_size.h"
#include "fuzz_support.h"
#include "tag_text_checks.h"

#include <fcntl.h>
#include <unistd.h>

FUZZ_IN_WORK_DIRECTORY()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::putFile("track.mp3", std::string_view(reinterpret_cast<const char*>(data), size));
    const int fd = ::open("track.mp3", O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    if (const std::optional<id3v2::TagHeader> tag = id3v2::readTagHeader(fd)) {
        const id3v2::FrameList list = id3v2::listFrames(fd, *tag);
        FUZZ_CHECK(list.frames.size() <= id3v2::MAX_FRAMES);
        std::uint64_t end = 10;
        for (const id3v2::Frame& frame : list.frames) {
            FUZZ_CHECK(frame.offset >= end);
            FUZZ_CHECK(frame.offset + frame.storedSize <= 10 + tag->bodySize);
            FUZZ_CHECK(frame.id.size() == (tag->version == 2 ? 3u : 4u));
            end = frame.offset + frame.storedSize;
            FUZZ_CHECK(id3v2::readFrameData(fd, frame, 64).size() <= 64);
        }
        FUZZ_CHECK(!(list.cutOff && list.complete));
        // A picture within the walk claiming more than 64 bytes is one over.
        bool pictureOver = false;
        for (const id3v2::Frame& frame : list.frames)
            pictureOver = pictureOver || ((frame.id == "APIC" || frame.id == "PIC") && frame.declaredSize > 64);
        if (pictureOver)
            FUZZ_CHECK(id3v2HasPictureOver("track.mp3", 64));
        const TagTexts texts = readBoundedTags(fd, &*tag, size);
        FUZZ_CHECK(fuzz::keepableTagText(texts.title));
        FUZZ_CHECK(fuzz::keepableTagText(texts.artist));
        FUZZ_CHECK(fuzz::keepableTagText(texts.album));
    }
    apeTagSize(fd, size);
    const TagTexts id3v1Only = readBoundedTags(fd, nullptr, size);
    FUZZ_CHECK(fuzz::keepableTagText(id3v1Only.title) && fuzz::keepableTagText(id3v1Only.artist) && fuzz::keepableTagText(id3v1Only.album));
    ::close(fd);
    // Any bytes as one text frame.
    FUZZ_CHECK(fuzz::keepableTagText(id3v2TextFrame(std::string_view(reinterpret_cast<const char*>(data), size))));
    return 0;
}
