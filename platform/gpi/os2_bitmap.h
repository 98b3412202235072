// Reader for bitmaps in the OS/2 bitmap file format, as the program's bitmap
// resources are stored: a BITMAPFILEHEADER2 with a BITMAPINFOHEADER2 of up to
// 64 bytes (the 12-byte OS/2 1.x and 40-byte Windows info headers are read
// too), a colour table, and the pixels, rows from the bottom up.
//
// Supported: 1, 4, 8 and 24 bits per pixel uncompressed, and 8 bits per pixel
// RLE8-compressed. Anything malformed or unsupported is rejected without
// reading or writing out of bounds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The header fields as stored. Fields beyond a shorter info header read as 0.
struct Os2BitmapHeader {
    // BITMAPFILEHEADER2
    std::uint16_t usType = 0;  // 'B' | 'M' << 8 for a bitmap
    std::uint32_t cbSize = 0;
    std::int16_t xHotspot = 0;
    std::int16_t yHotspot = 0;
    std::uint32_t offBits = 0;  // offset of the pixel data from the file's start
    // BITMAPINFOHEADER2
    std::uint32_t cbFix = 0;    // size of the info header: 12, or 16..64 in steps of 4
    std::uint32_t cx = 0;
    std::uint32_t cy = 0;
    std::uint16_t cPlanes = 0;
    std::uint16_t cBitCount = 0;
    std::uint32_t ulCompression = 0;  // 0 none, 1 BCA_RLE8
    std::uint32_t cbImage = 0;        // length of the pixel data; 0 means "up to the end"
    std::uint32_t cxResolution = 0;
    std::uint32_t cyResolution = 0;
    std::uint32_t cclrUsed = 0;  // colour table entries; 0 means 2 ^ cBitCount
    std::uint32_t cclrImportant = 0;
    std::uint16_t usUnits = 0;
    std::uint16_t usReserved = 0;
    std::uint16_t usRecording = 0;  // 0: rows from the bottom up
    std::uint16_t usRendering = 0;
    std::uint32_t cSize1 = 0;
    std::uint32_t cSize2 = 0;
    std::uint32_t ulColorEncoding = 0;  // 0: RGB colour table
    std::uint32_t ulIdentifier = 0;
};

// Reads the file and info headers. nullopt when the data is too short for
// them, the type is not "BM" or the info header size is not one of the known
// ones; the values themselves are not checked.
std::optional<Os2BitmapHeader> readOs2BitmapHeader(std::span<const unsigned char> file);

struct DecodedBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB (alpha 0xFF), top row first
};

// Largest width or height accepted.
constexpr std::uint32_t maxBitmapDimension = 8192;

// Decodes the whole file. Pixels an RLE8 stream leaves out (end of line or
// bitmap early, delta) take colour table entry 0. nullopt for malformed or
// unsupported data.
std::optional<DecodedBitmap> decodeOs2Bitmap(std::span<const unsigned char> file);
