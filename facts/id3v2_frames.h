// The ID3v2 tag at the start of a file, read through its headers alone: the
// tag header, and the list of its frames with where each one's data lies in
// the file. A frame's data is never read to get past it (a seek), so a tag
// that holds a picture of hundreds of MB costs what its few headers cost.
// Versions 2.2, 2.3 and 2.4; a tag unsynchronised as a whole (2.2, 2.3) is
// read through byte by byte, within the same limit of bytes read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace id3v2 {

struct TagHeader {
    int version = 0;              // 2, 3 or 4: ID3v2.version
    bool unsynchronised = false;  // the whole tag (2.2, 2.3), headers included
    bool extendedHeader = false;
    bool compressed = false;      // 2.2 only: nothing in it can be read
    bool footer = false;
    std::uint64_t bodySize = 0;   // the bytes after the 10-byte header, footer excluded

    // The bytes the tag takes at the start of the file.
    std::uint64_t totalSize() const { return 10 + bodySize + (footer ? 10 : 0); }
};

// Reads n bytes at offset; false when the file ends (or fails) before.
bool readAt(int fd, std::uint64_t offset, void* out, std::size_t n);

// The tag header in the first 10 bytes of the file open at fd; nothing when
// they are not one.
std::optional<TagHeader> readTagHeader(int fd);

struct Frame {
    std::string id;                  // "TIT2"; three letters ("TT2") in a 2.2 tag
    std::uint64_t offset = 0;        // where its data starts in the file (after any flag bytes)
    std::uint64_t storedSize = 0;    // the bytes its data takes in the file
    std::uint64_t declaredSize = 0;  // the size its header gives, flag bytes included
    bool unsynchronised = false;     // its stored data is to be resynchronised when read
    bool readable = true;            // false when compressed or encrypted
};

// The most frames listed, and the most bytes of the file read to list them;
// a walk that reaches either stops there with what it found.
constexpr std::size_t MAX_FRAMES = 4096;
constexpr std::uint64_t MAX_BYTES_READ = 1024 * 1024;

struct FrameList {
    std::vector<Frame> frames;
    bool complete = false;  // the walk reached the padding or the tag's end
    // The frame whose data the walk could not get past (cut off by the tag's
    // end, or by MAX_BYTES_READ); not in frames, as its data cannot be read,
    // but its header, and so the size it claims, is known.
    std::optional<Frame> cutOff;
};

// The frames of the tag at the start of the file open at fd, in their order.
FrameList listFrames(int fd, const TagHeader& tag);

// At most maxBytes of a frame's data, resynchronised where it is stored
// unsynchronised; empty when it cannot be read.
std::string readFrameData(int fd, const Frame& frame, std::size_t maxBytes);

}  // namespace id3v2
