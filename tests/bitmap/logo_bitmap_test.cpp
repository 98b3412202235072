// The logo bitmap as generated at build time: its exact header fields, its
// size, and that it decodes.
#include "platform/gpi/os2_bitmap.h"
#include "resources/logo_bitmap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

namespace {

// The whole file as built, read in binary; an empty vector when it cannot be opened, which the
// first test rejects.
std::vector<unsigned char> readGeneratedLogo()
{
    std::ifstream in(QUAVERLY_BINARY_DIR "/generated/logo.bmp", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian value of size bytes (at most 4) at at, built from the last byte down: bytes 4E 04
// 00 00 at offset 10 give 0x044E, which is 1102.
std::uint32_t readLe(std::span<const unsigned char> bytes, std::size_t at, int size)
{
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | bytes[at + i];
    return v;
}

// Length of an RLE8 stream up to and including its end-of-bitmap escape,
// following only the escapes' lengths; 0 when there is none.
std::size_t rle8StreamLength(std::span<const unsigned char> data)
{
    std::size_t pos = 0;
    // Every step takes one byte pair: a nonzero first byte is an encoded run and 0 0 is an end of
    // line, both two bytes long.
    while (pos + 2 <= data.size()) {
        unsigned first = data[pos], second = data[pos + 1];
        pos += 2;
        if (first != 0 || second == 0)
            continue;
        // 0 1 ends the bitmap; the length returned includes its two bytes.
        if (second == 1)
            return pos;
        // 0 2 is a delta with two offset bytes; 0 n from 3 up is an absolute run of n bytes padded
        // to an even count, so 0 3 skips 3 + 1 = 4.
        pos += second == 2 ? 2 : second + (second & 1);
    }
    // A stream that runs out, or ends in a lone byte, has no end escape.
    return 0;
}

TEST(LogoBitmap, LinkedBytesAreTheGeneratedFile)
{
    const auto file = readGeneratedLogo();
    const auto linked = logoBitmapResource();
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(std::equal(file.begin(), file.end(), linked.begin(), linked.end()));
}

// One header field: its place and width in the file, the value the logo must have, and how the
// parsed header gives it, so it is checked both stored and as read.
struct HeaderField {
    const char* name;
    std::size_t offset;
    int size;
    std::uint32_t expected;
    std::function<std::uint32_t(const Os2BitmapHeader&)> parsed;
};

TEST(LogoBitmap, HeaderFieldsAreExact)
{
    const auto file = logoBitmapResource();
    // A 14-byte file header plus a 64-byte info header: the bytes the table below reads.
    ASSERT_GE(file.size(), 78u);
    auto header = readOs2BitmapHeader(file);
    ASSERT_TRUE(header.has_value());
    using H = const Os2BitmapHeader&;
    // The hotspots are cast to 16 bits so that a parsed value of either signedness compares with
    // the two stored bytes.
    const HeaderField fields[] = {
        {"usType", 0, 2, 'B' | 'M' << 8, [](H h) { return h.usType; }},
        {"cbSize", 2, 4, 78, [](H h) { return h.cbSize; }},
        {"xHotspot", 6, 2, 0, [](H h) { return static_cast<std::uint16_t>(h.xHotspot); }},
        {"yHotspot", 8, 2, 0, [](H h) { return static_cast<std::uint16_t>(h.yHotspot); }},
        {"offBits", 10, 4, 1102, [](H h) { return h.offBits; }},
        {"cbFix", 14, 4, 64, [](H h) { return h.cbFix; }},
        {"cx", 18, 4, 388, [](H h) { return h.cx; }},
        {"cy", 22, 4, 136, [](H h) { return h.cy; }},
        {"cPlanes", 26, 2, 1, [](H h) { return h.cPlanes; }},
        {"cBitCount", 28, 2, 8, [](H h) { return h.cBitCount; }},
        {"ulCompression", 30, 4, 1, [](H h) { return h.ulCompression; }},
        {"cbImage", 34, 4, 56112, [](H h) { return h.cbImage; }},
        {"cxResolution", 38, 4, 0, [](H h) { return h.cxResolution; }},
        {"cyResolution", 42, 4, 0, [](H h) { return h.cyResolution; }},
        {"cclrUsed", 46, 4, 53, [](H h) { return h.cclrUsed; }},
        {"cclrImportant", 50, 4, 0, [](H h) { return h.cclrImportant; }},
        {"usUnits", 54, 2, 0, [](H h) { return h.usUnits; }},
        {"usReserved", 56, 2, 0, [](H h) { return h.usReserved; }},
        {"usRecording", 58, 2, 0, [](H h) { return h.usRecording; }},
        {"usRendering", 60, 2, 0, [](H h) { return h.usRendering; }},
        {"cSize1", 62, 4, 0, [](H h) { return h.cSize1; }},
        {"cSize2", 66, 4, 0, [](H h) { return h.cSize2; }},
        {"ulColorEncoding", 70, 4, 0, [](H h) { return h.ulColorEncoding; }},
        {"ulIdentifier", 74, 4, 0, [](H h) { return h.ulIdentifier; }},
    };
    for (const HeaderField& f : fields) {
        EXPECT_EQ(readLe(file, f.offset, f.size), f.expected) << f.name << " as stored";
        EXPECT_EQ(f.parsed(*header), f.expected) << f.name << " as read";
    }
    // The colour table's 256 entries fill the bytes up to the pixel data;
    // their reserved bytes are 0.
    for (std::size_t entry = 0; entry < 256; ++entry)
        EXPECT_EQ(file[78 + 4 * entry + 3], 0) << "entry " << entry;
}

TEST(LogoBitmap, PixelDataIsExactlyTheAnnouncedRle8Stream)
{
    const auto file = logoBitmapResource();
    // The file ends where the announced image ends: offBits 1102 plus cbImage 56112, with 1102 =
    // 78 + 4 × 256 for the colour table.
    EXPECT_EQ(file.size(), 1102u + 56112u);
    ASSERT_GE(file.size(), 1102u);
    // Following the escapes from offBits must meet the end escape at exactly cbImage bytes.
    EXPECT_EQ(rle8StreamLength(file.subspan(1102)), 56112u);
}

TEST(LogoBitmap, DecodesWithAtMost53Colours)
{
    auto bitmap = decodeOs2Bitmap(logoBitmapResource());
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_EQ(bitmap->width, 388);
    EXPECT_EQ(bitmap->height, 136);
    ASSERT_EQ(bitmap->pixels.size(), 388u * 136u);
    // The distinct decoded colours; cclrUsed is 53.
    std::set<std::uint32_t> colours(bitmap->pixels.begin(), bitmap->pixels.end());
    EXPECT_LE(colours.size(), 53u);
    EXPECT_GT(colours.size(), 8u);  // a picture, not a blank
}

}  // namespace
