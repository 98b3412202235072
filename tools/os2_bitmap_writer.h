// Writes an 8-bit, RLE8-compressed bitmap in the OS/2 2.0 bitmap file format:
// BITMAPFILEHEADER2 (14 bytes) holding a BITMAPINFOHEADER2 (64 bytes), a
// colour table of 256 four-byte entries (blue, green, red, reserved), then
// the compressed pixel data. All fields little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace os2bmp {

constexpr std::uint32_t fileHeaderBytes = 14;
constexpr std::uint32_t infoHeaderBytes = 64;
constexpr std::uint32_t colourTableEntries = 256;
constexpr std::uint32_t pixelDataOffset = fileHeaderBytes + infoHeaderBytes + 4 * colourTableEntries;
constexpr std::uint32_t compressionRle8 = 1;  // BCA_RLE8

inline void putU16(std::vector<unsigned char>& out, std::uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

inline void putU32(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>((v >> shift) & 0xFF));
}

// `palette` holds up to 256 colours as 0xRRGGBB; the rest of the table is 0.
// `coloursUsed` goes into cclrUsed. `rle8Data` is the complete RLE8 stream.
inline std::vector<unsigned char> writeRle8Bitmap(int width, int height,
                                                  std::span<const std::uint32_t> palette,
                                                  std::uint32_t coloursUsed,
                                                  std::span<const unsigned char> rle8Data)
{
    std::vector<unsigned char> out;
    out.reserve(pixelDataOffset + rle8Data.size());

    // BITMAPFILEHEADER2; its size field counts the file header and the info
    // header it contains.
    out.push_back('B');
    out.push_back('M');
    putU32(out, fileHeaderBytes + infoHeaderBytes);  // cbSize
    putU16(out, 0);                                  // xHotspot
    putU16(out, 0);                                  // yHotspot
    putU32(out, pixelDataOffset);                    // offBits

    // BITMAPINFOHEADER2
    putU32(out, infoHeaderBytes);                          // cbFix
    putU32(out, static_cast<std::uint32_t>(width));        // cx
    putU32(out, static_cast<std::uint32_t>(height));       // cy
    putU16(out, 1);                                        // cPlanes
    putU16(out, 8);                                        // cBitCount
    putU32(out, compressionRle8);                          // ulCompression
    putU32(out, static_cast<std::uint32_t>(rle8Data.size()));  // cbImage
    putU32(out, 0);                                        // cxResolution
    putU32(out, 0);                                        // cyResolution
    putU32(out, coloursUsed);                              // cclrUsed
    putU32(out, 0);                                        // cclrImportant
    putU16(out, 0);                                        // usUnits
    putU16(out, 0);                                        // usReserved
    putU16(out, 0);                                        // usRecording
    putU16(out, 0);                                        // usRendering
    putU32(out, 0);                                        // cSize1
    putU32(out, 0);                                        // cSize2
    putU32(out, 0);                                        // ulColorEncoding
    putU32(out, 0);                                        // ulIdentifier

    for (std::uint32_t i = 0; i < colourTableEntries; ++i) {
        std::uint32_t rgb = i < palette.size() ? palette[i] : 0;
        out.push_back(static_cast<unsigned char>(rgb & 0xFF));          // blue
        out.push_back(static_cast<unsigned char>((rgb >> 8) & 0xFF));   // green
        out.push_back(static_cast<unsigned char>((rgb >> 16) & 0xFF));  // red
        out.push_back(0);                                               // reserved
    }

    out.insert(out.end(), rle8Data.begin(), rle8Data.end());
    return out;
}

}  // namespace os2bmp
