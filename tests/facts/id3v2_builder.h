// ID3v2 tags made byte by byte for the tests, of any version, encoding and
// flag, and files that hold one in front of audio, with frames of many MB
// written without holding them in memory.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace id3test {

inline std::string syncSafe(std::uint32_t n)
{
    return {char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)};
}

inline std::string bigEndian(std::uint32_t n, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char((n >> (8 * i)) & 0xFF);
    return out;
}

// Unsynchronisation: a 0x00 after every 0xFF that a 0x00 or a byte from
// 0xE0 on follows, and after a last 0xFF.
inline std::string unsynchronised(const std::string& bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        const auto next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && (next == 0 || next >= 0xE0))
            out += '\0';
    }
    return out;
}

struct Frame {
    std::string id;
    std::string data;                // as stored, after any flag bytes
    unsigned char formatFlags = 0;   // the second flag byte (2.3, 2.4)
    std::uint64_t fill = 0;          // bytes of fillByte after data (large frames)
    char fillByte = 'A';
};

// A text frame's data: the encoding byte, then the bytes.
inline std::string text(int encoding, const std::string& bytes) { return char(encoding) + bytes; }

inline std::string frameHeader(int version, const Frame& f)
{
    const std::uint64_t size = f.data.size() + f.fill;
    if (version == 2)
        return f.id + bigEndian(std::uint32_t(size), 3);
    return f.id + (version == 4 ? syncSafe(std::uint32_t(size)) : bigEndian(std::uint32_t(size), 4)) + '\0' +
           char(f.formatFlags);
}

struct Tag {
    int version = 3;
    unsigned char flags = 0;      // 0x80 unsynchronised (the builder does it), 0x40 extended header
    std::string extendedHeader;  // as stored
    std::vector<Frame> frames;
    std::size_t padding = 0;
};

// Writes the tag, then tail, to path. A tag unsynchronised as a whole
// cannot hold filled frames.
inline void writeFile(const std::string& path, const Tag& tag, const std::string& tail = {})
{
    std::string body = tag.extendedHeader;
    std::uint64_t fills = 0;
    for (const Frame& f : tag.frames) {
        body += frameHeader(tag.version, f) + f.data;
        fills += f.fill;
    }
    if (tag.flags & 0x80)
        body = unsynchronised(body);
    std::ofstream out(path, std::ios::binary);
    const std::uint64_t bodySize = body.size() + fills + tag.padding;
    out << "ID3" << char(tag.version) << '\0' << char(tag.flags) << syncSafe(std::uint32_t(bodySize));
    if (fills == 0) {
        out << body;
    } else {
        // Frame by frame, each fill written in pieces.
        out << tag.extendedHeader;
        for (const Frame& f : tag.frames) {
            out << frameHeader(tag.version, f) << f.data;
            std::string chunk(1 << 20, f.fillByte);
            for (std::uint64_t left = f.fill; left > 0;) {
                const std::size_t n = std::size_t(std::min<std::uint64_t>(left, chunk.size()));
                out.write(chunk.data(), std::streamsize(n));
                left -= n;
            }
        }
    }
    out << std::string(tag.padding, '\0') << tail;
}

}  // namespace id3test
