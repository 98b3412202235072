// Builds small bitmap files byte by byte for the decoder's tests, with every
// header field open to change.
#pragma once

#include <cstdint>
#include <vector>

struct BitmapLayout {
    char type[2] = {'B', 'M'};
    std::uint32_t cbFix = 64;
    std::uint32_t cx = 4;
    std::uint32_t cy = 3;
    std::uint16_t planes = 1;
    std::uint16_t bits = 8;
    std::uint32_t compression = 1;
    std::uint32_t cclrUsed = 4;
    std::uint16_t usRecording = 0;
    std::vector<std::uint32_t> palette{0x000000, 0xFF0000, 0x00FF00, 0x0000FF};  // 0xRRGGBB
    std::vector<unsigned char> data;
};

// Appends v in `bytes` little-endian bytes; bytes past the eighth are 0.
inline void putLe(std::vector<unsigned char>& out, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(i < 8 ? static_cast<unsigned char>(v >> (8 * i)) : 0);
}

// File header, info header of layout.cbFix bytes (12, 40 or 64), colour table
// (3-byte entries after a 12-byte header), then the data. offBits and cbImage
// are set to match.
inline std::vector<unsigned char> buildBitmap(const BitmapLayout& layout)
{
    const std::uint32_t entry = layout.cbFix == 12 ? 3 : 4;
    const auto offBits = static_cast<std::uint32_t>(14 + layout.cbFix + entry * layout.palette.size());
    std::vector<unsigned char> out{static_cast<unsigned char>(layout.type[0]),
                                   static_cast<unsigned char>(layout.type[1])};
    putLe(out, 14 + layout.cbFix, 4);
    putLe(out, 0, 4);  // hot spot
    putLe(out, offBits, 4);
    putLe(out, layout.cbFix, 4);
    if (layout.cbFix == 12) {
        putLe(out, layout.cx, 2);
        putLe(out, layout.cy, 2);
        putLe(out, layout.planes, 2);
        putLe(out, layout.bits, 2);
    } else {
        putLe(out, layout.cx, 4);
        putLe(out, layout.cy, 4);
        putLe(out, layout.planes, 2);
        putLe(out, layout.bits, 2);
        putLe(out, layout.compression, 4);
        putLe(out, static_cast<std::uint32_t>(layout.data.size()), 4);
        putLe(out, 0, 8);  // resolution
        putLe(out, layout.cclrUsed, 4);
        putLe(out, 0, 4);
        if (layout.cbFix == 64) {
            putLe(out, 0, 4);  // usUnits, usReserved
            putLe(out, layout.usRecording, 2);
            putLe(out, 0, 2 + 16);
        }
    }
    for (std::uint32_t rgb : layout.palette) {
        putLe(out, rgb & 0xFFFFFF, 3);
        if (entry == 4)
            out.push_back(0);
    }
    out.insert(out.end(), layout.data.begin(), layout.data.end());
    return out;
}

// Offsets of fields in a file built with a 64-byte info header.
namespace field {
constexpr std::size_t offBits = 10;
constexpr std::size_t cbFix = 14;
constexpr std::size_t cx = 18;
constexpr std::size_t cy = 22;
constexpr std::size_t planes = 26;
constexpr std::size_t bits = 28;
constexpr std::size_t compression = 30;
constexpr std::size_t cbImage = 34;
constexpr std::size_t cclrUsed = 46;
constexpr std::size_t usRecording = 58;
constexpr std::size_t ulColorEncoding = 70;
}  // namespace field

inline void patchLe(std::vector<unsigned char>& file, std::size_t at, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        file[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
