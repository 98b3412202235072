/*
 * Tells whether the ID3v2 tag at the start of a file holds a picture frame larger than a limit,
 * reading only frame headers. The ten-byte tag header gives the version and the syncsafe tag size,
 * and a flagged extended header is skipped. Frames are then walked one header at a time, seeking
 * past each body by its declared size. The walk stops at the tag's end, at padding, on a failed
 * read or at the frame cap, and each of these answers false.
 */
#include "player/id3v2_picture_size.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// A tag holds at most this many frames worth a look: the walk's time is
// bounded whatever the tag claims.
constexpr int MAX_FRAMES_WALKED = 4096;

// Syncsafe integers keep seven bits per byte: bytes 00 00 02 01 give 2*128+1 = 257.
std::uint32_t syncsafe(const unsigned char* b)
{
    return (std::uint32_t(b[0] & 0x7F) << 21) | (std::uint32_t(b[1] & 0x7F) << 14) |
           (std::uint32_t(b[2] & 0x7F) << 7) | std::uint32_t(b[3] & 0x7F);
}

std::uint32_t bigEndian(const unsigned char* b, int n)
{
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | b[i];
    return v;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool id3v2HasPictureOver(const std::string& path, std::uint64_t limit)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
    if (!file)
        return false;
    unsigned char header[10];
    if (std::fread(header, 1, 10, file.get()) != 10 || std::memcmp(header, "ID3", 3) != 0)
        return false;
    const int version = header[3];
    if (version < 2 || version > 4)
        return false;
    // The tag size leaves out the ten-byte header, so the tag ends at offset 10 plus it.
    const std::uint64_t tagEnd = 10 + std::uint64_t(syncsafe(header + 6));
    std::uint64_t at = 10;
    if ((header[5] & 0x40) && version >= 3) {
        // The extended header: its size counts itself in 2.4, not in 2.3.
        unsigned char size[4];
        if (std::fread(size, 1, 4, file.get()) != 4)
            return false;
        at += version == 4 ? syncsafe(size) : 4 + bigEndian(size, 4);
    }
    const int headerLength = version == 2 ? 6 : 10;
    for (int n = 0; n < MAX_FRAMES_WALKED && at + std::uint64_t(headerLength) <= tagEnd; ++n) {
        unsigned char frame[10];
        if (std::fseek(file.get(), long(at), SEEK_SET) != 0 ||
            std::fread(frame, 1, size_t(headerLength), file.get()) != size_t(headerLength))
            return false;
        if (frame[0] == 0)
            return false;  // the padding: no more frames
        // Frame sizes are three bytes in 2.2, syncsafe in 2.4 and plain 32-bit big-endian in 2.3.
        const std::uint64_t size = version == 2   ? bigEndian(frame + 3, 3)
                                   : version == 4 ? syncsafe(frame + 4)
                                                  : bigEndian(frame + 4, 4);
        const bool picture = version == 2 ? std::memcmp(frame, "PIC", 3) == 0 : std::memcmp(frame, "APIC", 4) == 0;
        if (picture && size > limit)
            return true;
        at += std::uint64_t(headerLength) + size;
    }
    return false;
}
