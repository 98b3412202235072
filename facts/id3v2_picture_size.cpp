#include "facts/id3v2_picture_size.h"

#include "facts/id3v2_frames.h"

#include <fcntl.h>
#include <unistd.h>

bool id3v2HasPictureOver(const std::string& path, std::uint64_t limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool over = false;
    if (const std::optional<id3v2::TagHeader> tag = id3v2::readTagHeader(fd)) {
        const id3v2::FrameList list = id3v2::listFrames(fd, *tag);
        const char* picture = tag->version == 2 ? "PIC" : "APIC";
        const auto tooLarge = [&](const id3v2::Frame& frame) {
            return frame.id == picture && frame.declaredSize > limit;
        };
        for (const id3v2::Frame& frame : list.frames)
            over = over || tooLarge(frame);
        // A picture claiming more than the tag holds, or more than the walk
        // reads through, is judged by its claim: TagLib would try to take it.
        over = over || (list.cutOff && tooLarge(*list.cutOff));
    }
    ::close(fd);
    return over;
}
