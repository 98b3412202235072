#include "platform/gpi/os2_bitmap.h"

#include <cstddef>

namespace {

constexpr std::size_t fileHeaderBytes = 14;
constexpr std::uint32_t os21InfoHeaderBytes = 12;
constexpr std::uint32_t maxInfoHeaderBytes = 64;
constexpr std::uint32_t compressionNone = 0;
constexpr std::uint32_t compressionRle8 = 1;

// Little-endian reads; callers check the bounds first.
std::uint16_t u16(std::span<const unsigned char> d, std::size_t at)
{
    return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}

std::uint32_t u32(std::span<const unsigned char> d, std::size_t at)
{
    return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
           static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

bool knownInfoHeaderSize(std::uint32_t cbFix)
{
    return cbFix == os21InfoHeaderBytes ||
           (cbFix >= 16 && cbFix <= maxInfoHeaderBytes && cbFix % 4 == 0);
}

std::uint32_t argb(unsigned char red, unsigned char green, unsigned char blue)
{
    return 0xFF000000u | static_cast<std::uint32_t>(red) << 16 |
           static_cast<std::uint32_t>(green) << 8 | blue;
}

// Walks an RLE8 stream over a width x height image, rows from the bottom up,
// calling put(x, y, index) for every pixel it sets (y counted from the bottom).
// False when the stream is malformed: a run, delta or absolute run past the
// row or the image, data missing, no end-of-bitmap escape, or an index that
// is not in the colour table.
template <typename Put>
bool walkRle8(std::span<const unsigned char> data, std::uint32_t width, std::uint32_t height,
              std::uint32_t colours, Put put)
{
    std::size_t pos = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    while (pos + 2 <= data.size()) {
        const std::uint32_t first = data[pos];
        const std::uint32_t second = data[pos + 1];
        pos += 2;
        if (first > 0) {  // encoded run: `first` pixels of index `second`
            if (y >= height || first > width - x || second >= colours)
                return false;
            for (std::uint32_t i = 0; i < first; ++i)
                put(x + i, y, static_cast<unsigned char>(second));
            x += first;
        } else if (second == 0) {  // end of line
            if (y >= height)
                return false;
            ++y;
            x = 0;
        } else if (second == 1) {  // end of bitmap
            return true;
        } else if (second == 2) {  // delta: move right and up
            if (pos + 2 > data.size())
                return false;
            const std::uint32_t dx = data[pos];
            const std::uint32_t dy = data[pos + 1];
            pos += 2;
            if (y >= height || dx > width - x || dy >= height - y)
                return false;
            x += dx;
            y += dy;
        } else {  // absolute run of `second` literal pixels, padded to a word
            const std::size_t padded = second + (second & 1);
            if (padded > data.size() - pos || y >= height || second > width - x)
                return false;
            for (std::uint32_t i = 0; i < second; ++i) {
                if (data[pos + i] >= colours)
                    return false;
                put(x + i, y, data[pos + i]);
            }
            x += second;
            pos += padded;
        }
    }
    return false;  // the data ended without an end-of-bitmap escape
}

}  // namespace

std::optional<Os2BitmapHeader> readOs2BitmapHeader(std::span<const unsigned char> file)
{
    if (file.size() < fileHeaderBytes + 4)
        return std::nullopt;
    Os2BitmapHeader h;
    h.usType = u16(file, 0);
    h.cbSize = u32(file, 2);
    h.xHotspot = static_cast<std::int16_t>(u16(file, 6));
    h.yHotspot = static_cast<std::int16_t>(u16(file, 8));
    h.offBits = u32(file, 10);
    h.cbFix = u32(file, 14);
    if (h.usType != ('B' | 'M' << 8) || !knownInfoHeaderSize(h.cbFix) ||
        file.size() < fileHeaderBytes + h.cbFix)
        return std::nullopt;

    auto info = file.subspan(fileHeaderBytes, h.cbFix);
    if (h.cbFix == os21InfoHeaderBytes) {
        h.cx = u16(info, 4);
        h.cy = u16(info, 6);
        h.cPlanes = u16(info, 8);
        h.cBitCount = u16(info, 10);
        return h;
    }
    // An OS/2 2.0 info header may stop after any of its fields; what follows
    // reads as 0. Its first 40 bytes are laid out as the Windows info header.
    auto field32 = [&](std::size_t at) { return at + 4 <= info.size() ? u32(info, at) : 0u; };
    auto field16 = [&](std::size_t at) {
        return at + 2 <= info.size() ? u16(info, at) : std::uint16_t{0};
    };
    h.cx = field32(4);
    h.cy = field32(8);
    h.cPlanes = field16(12);
    h.cBitCount = field16(14);
    h.ulCompression = field32(16);
    h.cbImage = field32(20);
    h.cxResolution = field32(24);
    h.cyResolution = field32(28);
    h.cclrUsed = field32(32);
    h.cclrImportant = field32(36);
    h.usUnits = field16(40);
    h.usReserved = field16(42);
    h.usRecording = field16(44);
    h.usRendering = field16(46);
    h.cSize1 = field32(48);
    h.cSize2 = field32(52);
    h.ulColorEncoding = field32(56);
    h.ulIdentifier = field32(60);
    return h;
}

std::optional<DecodedBitmap> decodeOs2Bitmap(std::span<const unsigned char> file)
{
    const auto header = readOs2BitmapHeader(file);
    if (!header)
        return std::nullopt;
    const Os2BitmapHeader& h = *header;

    const std::uint32_t bits = h.cBitCount;
    if (h.cPlanes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 24))
        return std::nullopt;
    if (h.ulCompression != compressionNone && !(h.ulCompression == compressionRle8 && bits == 8))
        return std::nullopt;
    if (h.cx == 0 || h.cy == 0 || h.cx > maxBitmapDimension || h.cy > maxBitmapDimension)
        return std::nullopt;
    if (h.usRecording != 0 || h.ulColorEncoding != 0)
        return std::nullopt;

    // Colour table, right behind the info header and before the pixel data.
    const std::size_t tableStart = fileHeaderBytes + h.cbFix;
    std::vector<std::uint32_t> palette;
    if (bits <= 8) {
        const std::uint32_t maxColours = 1u << bits;
        const std::uint32_t colours = h.cclrUsed != 0 ? h.cclrUsed : maxColours;
        if (colours > maxColours)
            return std::nullopt;
        const std::size_t entryBytes = h.cbFix == os21InfoHeaderBytes ? 3 : 4;
        const std::size_t tableEnd = tableStart + colours * entryBytes;
        if (tableEnd > h.offBits || tableEnd > file.size())
            return std::nullopt;
        palette.reserve(colours);
        for (std::size_t at = tableStart; at < tableEnd; at += entryBytes)
            palette.push_back(argb(file[at + 2], file[at + 1], file[at]));
    }
    if (h.offBits < tableStart || h.offBits > file.size())
        return std::nullopt;

    const std::uint32_t width = h.cx;
    const std::uint32_t height = h.cy;
    auto data = file.subspan(h.offBits);

    DecodedBitmap out;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    auto at = [&](std::uint32_t x, std::uint32_t yFromBottom) -> std::uint32_t& {
        return out.pixels[static_cast<std::size_t>(height - 1 - yFromBottom) * width + x];
    };

    if (h.ulCompression == compressionRle8) {
        if (h.cbImage != 0) {
            if (h.cbImage > data.size())
                return std::nullopt;
            data = data.first(h.cbImage);
        }
        const auto colours = static_cast<std::uint32_t>(palette.size());
        // Check the whole stream before allocating, so malformed data never
        // costs an image-sized buffer.
        if (!walkRle8(data, width, height, colours, [](std::uint32_t, std::uint32_t, unsigned char) {}))
            return std::nullopt;
        out.pixels.assign(static_cast<std::size_t>(width) * height, palette[0]);
        walkRle8(data, width, height, colours,
                 [&](std::uint32_t x, std::uint32_t y, unsigned char index) { at(x, y) = palette[index]; });
        return out;
    }

    const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    if (stride * height > data.size())
        return std::nullopt;
    out.pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const unsigned char* row = data.data() + stride * y;
        for (std::uint32_t x = 0; x < width; ++x) {
            if (bits == 24) {
                at(x, y) = argb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                continue;
            }
            // Indices are packed from the most significant bit down.
            const std::size_t bit = static_cast<std::size_t>(x) * bits;
            const std::uint32_t index =
                (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            if (index >= palette.size())
                return std::nullopt;
            at(x, y) = palette[index];
        }
    }
    return out;
}
