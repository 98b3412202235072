// The bitmap decoder on small hand-made files: what it decodes, and the
// malformed files it must reject.
#include "bitmap/bitmap_builder.h"
#include "platform/gpi/os2_bitmap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Decoded pixels carry alpha FF above 0xRRGGBB, so each expected colour ORs k into the palette's
// value.
constexpr std::uint32_t k = 0xFF000000;  // opaque
constexpr std::uint32_t black = k | 0x000000, red = k | 0xFF0000, green = k | 0x00FF00, blue = k | 0x0000FF;

// 4 x 3, RLE8: the bottom row one encoded run, the middle row an absolute run
// (with its pad byte) and a run, the top row a delta over two pixels, which
// keep colour 0, and a run.
BitmapLayout tinyRle8()
{
    BitmapLayout layout;
    // 22 bytes from offset 94: 04 01 is four pixels of index 1, each row ends with 00 00, and the
    // delta 02 00 moves two pixels right on the same row.
    layout.data = {
        0x04, 0x01, 0x00, 0x00,                                            // bottom
        0x00, 0x03, 0x02, 0x03, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,        // middle
        0x00, 0x02, 0x02, 0x00, 0x02, 0x03, 0x00, 0x01,                    // top, end
    };
    return layout;
}

// Top row first, as decoded, while the data gives the bottom row first.
const std::vector<std::uint32_t> tinyRle8Pixels = {
    black, black, blue, blue,    // top
    green, blue, red, black,     // middle
    red, red, red, red,          // bottom
};

struct GoodCase {
    std::string name;
    BitmapLayout layout;
    std::vector<std::uint32_t> pixels;  // top row first
};

std::vector<GoodCase> goodCases()
{
    std::vector<GoodCase> cases;
    cases.push_back({"rle8", tinyRle8(), tinyRle8Pixels});
    {
        // An end of line and the end of bitmap before the rows are full.
        BitmapLayout layout = tinyRle8();
        layout.data = {0x01, 0x02, 0x00, 0x00, 0x02, 0x03, 0x00, 0x01};
        // 01 02 paints one green pixel on the bottom row, 00 00 moves up, 02 03 paints two blue
        // ones and 00 01 ends; every pixel not written keeps index 0, black, the whole top row
        // included.
        cases.push_back({"rle8 early ends", layout,
                         {black, black, black, black, blue, blue, black, black, green, black, black, black}});
    }
    {
        BitmapLayout layout;
        layout.cx = 3;
        layout.cy = 2;
        layout.compression = 0;
        layout.data = {3, 2, 1, 0, 0, 1, 2, 0};  // rows padded to 4 bytes
        // The first data row, 3 2 1, is the bottom row, so it comes last among the expected
        // pixels.
        cases.push_back({"8 bpp", layout, {black, red, green, blue, green, red}});
    }
    {
        BitmapLayout layout;
        layout.cx = 3;
        layout.cy = 2;
        layout.bits = 4;
        layout.compression = 0;
        layout.cclrUsed = 0;
        layout.palette.resize(16, 0);
        // High nibble first: 0x12 0x30 gives indices 1 2 3 for the bottom row; cclrUsed is 0, with
        // the palette padded to 16 entries, the full table for 4 bits.
        layout.data = {0x12, 0x30, 0, 0, 0x03, 0x20, 0, 0};
        cases.push_back({"4 bpp", layout, {black, blue, green, red, green, blue}});
    }
    {
        BitmapLayout layout;
        layout.cx = 10;
        layout.cy = 1;
        layout.bits = 1;
        layout.compression = 0;
        layout.cclrUsed = 2;
        layout.palette = {0x000000, 0xFFFFFF};
        // Most significant bit first: 0xA5 is 1010 0101 and the top bits of 0x40 are 0 1, giving
        // the ten pixels; two zero bytes pad the row to 4.
        layout.data = {0xA5, 0x40, 0, 0};
        std::uint32_t w = k | 0xFFFFFF;
        cases.push_back({"1 bpp", layout, {w, black, w, black, black, w, black, w, black, w}});
    }
    {
        BitmapLayout layout;
        layout.cx = 2;
        layout.cy = 2;
        layout.bits = 24;
        layout.compression = 0;
        layout.cclrUsed = 0;
        layout.palette.clear();
        layout.data = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0,    // bottom: B G R
                     0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0};
        // Each pixel is stored blue first, so 01 02 03 is 0x030201; 6-byte rows are padded to 8.
        cases.push_back({"24 bpp", layout, {k | 0x302010, k | 0x605040, k | 0x030201, k | 0x060504}});
    }
    {
        BitmapLayout layout = tinyRle8();
        // The same data behind a 40-byte info header, with offBits 14 + 40 + 16 = 70.
        layout.cbFix = 40;
        cases.push_back({"Windows info header", layout, tinyRle8Pixels});
    }
    {
        BitmapLayout layout;
        layout.cbFix = 12;
        layout.cx = 2;
        layout.cy = 1;
        layout.cclrUsed = 0;
        layout.bits = 8;
        // A 12-byte header carries no cclrUsed, so the table is all 256 three-byte entries; with
        // entry 0 blue, the second pixel shows that index 0 is read from the table.
        layout.palette.assign(256, 0x0000FF);
        layout.palette[7] = 0x123456;
        layout.data = {7, 0, 0, 0};
        cases.push_back({"OS/2 1.x info header", layout, {k | 0x123456, blue}});
    }
    return cases;
}

TEST(Os2BitmapDecoder, DecodesSupportedFormats)
{
    for (const GoodCase& c : goodCases()) {
        SCOPED_TRACE(c.name);
        auto file = buildBitmap(c.layout);
        auto bitmap = decodeOs2Bitmap(file);
        ASSERT_TRUE(bitmap.has_value());
        EXPECT_EQ(bitmap->width, static_cast<int>(c.layout.cx));
        EXPECT_EQ(bitmap->height, static_cast<int>(c.layout.cy));
        EXPECT_EQ(bitmap->pixels, c.pixels);
    }
}

TEST(Os2BitmapDecoder, Rle8WithoutImageSizeReadsToTheEnd)
{
    auto file = buildBitmap(tinyRle8());
    // cbImage 0 leaves the stream's length to the file's end.
    patchLe(file, field::cbImage, 0, 4);
    auto bitmap = decodeOs2Bitmap(file);
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_EQ(bitmap->pixels, tinyRle8Pixels);
}

TEST(Os2BitmapDecoder, RejectsTruncatedFiles)
{
    const auto file = buildBitmap(tinyRle8());
    // Inside the file header, the info header, the colour table, the data.
    for (std::size_t size : {0, 1, 13, 14, 17, 20, 40, 77, 78, 85, 93, 94, 96, 100, 114, 115}) {
        // Each cut is shorter than the 116-byte file: 94 bytes before the data plus 22.
        ASSERT_LT(size, file.size());
        std::vector<unsigned char> cut(file.begin(), file.begin() + size);
        EXPECT_FALSE(decodeOs2Bitmap(cut).has_value()) << "cut at " << size;
    }
}

struct Mutation {
    std::string name;
    std::function<void(std::vector<unsigned char>&)> apply;
};

TEST(Os2BitmapDecoder, RejectsMalformedFiles)
{
    // The tiny RLE8 file's data starts at 94: bottom row at 94, middle row at
    // 98 (absolute run count at 99), top row at 108 (delta at 108), end at 114.
    const std::size_t data = 94;
    // Makes a mutation that writes v in little-endian bytes at a fixed offset.
    auto set = [](std::size_t at, std::uint32_t v, int bytes) {
        return [=](std::vector<unsigned char>& f) { patchLe(f, at, v, bytes); };
    };
    // Each mutation breaks one rule of the 116-byte file. cclrUsed 256 needs a 1024-byte table
    // that overruns offBits 94. cbImage 23 claims one byte more than the 22 there. cbImage 8 cuts
    // the middle row's absolute run after its first two indices. f[data + 16] = 5 makes the delta
    // jump five pixels on a 4-pixel row, f[data + 17] = 1 moves it above the top row, and f[data +
    // 21] = 0 turns the end escape into an end of line.
    const std::vector<Mutation> mutations = {
        {"bad type", [](auto& f) { f[0] = 'B', f[1] = 'A'; }},
        {"icon type", [](auto& f) { f[0] = 'I', f[1] = 'C'; }},
        {"header size 0", set(field::cbFix, 0, 4)},
        {"header size 13", set(field::cbFix, 13, 4)},
        {"header size 66", set(field::cbFix, 66, 4)},
        {"header size past the file", set(field::cbFix, 1000, 4)},
        {"planes 2", set(field::planes, 2, 2)},
        {"planes 0", set(field::planes, 0, 2)},
        {"bpp 7", set(field::bits, 7, 2)},
        {"bpp 16", set(field::bits, 16, 2)},
        {"bpp 32", set(field::bits, 32, 2)},
        {"compression 9", set(field::compression, 9, 4)},
        {"compression RLE4", set(field::compression, 2, 4)},
        {"RLE8 at 4 bpp", set(field::bits, 4, 2)},
        {"width 0", set(field::cx, 0, 4)},
        {"height 0", set(field::cy, 0, 4)},
        {"huge width", set(field::cx, 100000, 4)},
        {"huge height", set(field::cy, 8193, 4)},
        {"negative height", set(field::cy, 0xFFFFFFFD, 4)},
        {"top-down recording", set(field::usRecording, 1, 2)},
        {"colour encoding not RGB", set(field::ulColorEncoding, 1, 4)},
        {"more colours than the bit count allows", set(field::cclrUsed, 257, 4)},
        {"colour table past the pixel data offset", set(field::cclrUsed, 256, 4)},
        {"pixel data offset past the end", set(field::offBits, 1000, 4)},
        {"pixel data offset inside the headers", set(field::offBits, 40, 4)},
        {"image size past the end", set(field::cbImage, 23, 4)},
        {"index outside the colour table", [&](auto& f) { f[data + 1] = 4; }},
        {"absolute index outside the colour table", [&](auto& f) { f[data + 7] = 200; }},
        {"run past the row", [&](auto& f) { f[data] = 5; }},
        {"absolute run past the row", [&](auto& f) { f[data + 5] = 5; }},
        {"absolute run past the data", set(field::cbImage, 8, 4)},
        {"delta past the row", [&](auto& f) { f[data + 16] = 5; }},
        {"delta past the image", [&](auto& f) { f[data + 17] = 1; }},
        {"delta cut off", set(field::cbImage, 17, 4)},
        {"no end of bitmap", [&](auto& f) { f[data + 21] = 0; }},
        {"data cut off before the end of bitmap", set(field::cbImage, 20, 4)},
        {"row past the image", [&](auto& f) {
             // Three ends of line leave y at 3; the run after them has no row.
             f.resize(data);
             f.insert(f.end(), {0, 0, 0, 0, 0, 0, 1, 1, 0, 1});
             // cbImage matches the new 10-byte stream, so the extra row is the only failure.
             patchLe(f, field::cbImage, 10, 4);
         }},
        {"end of line past the image", [&](auto& f) {
             // Four ends of line from the bottom row would step to a fourth row of a 3-row image
             // before the end escape.
             f.resize(data);
             f.insert(f.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
             patchLe(f, field::cbImage, 10, 4);
         }},
    };
    const auto original = buildBitmap(tinyRle8());
    // The unchanged file must decode, so each rejection below comes from its mutation alone.
    ASSERT_TRUE(decodeOs2Bitmap(original).has_value());
    for (const Mutation& m : mutations) {
        // A fresh copy each time, so mutations never add up.
        auto file = original;
        m.apply(file);
        EXPECT_FALSE(decodeOs2Bitmap(file).has_value()) << m.name;
    }
}

TEST(Os2BitmapDecoder, RejectsUncompressedPixelsPastTheData)
{
    BitmapLayout layout;
    layout.cx = 3;
    layout.cy = 2;
    layout.compression = 0;
    // Two rows of 3 bytes plus 1 pad need 8 bytes; with 7, every pixel is there but the top row's
    // pad is not.
    layout.data = {3, 2, 1, 0, 0, 1, 2};  // the last row's pad byte is missing
    EXPECT_FALSE(decodeOs2Bitmap(buildBitmap(layout)).has_value());
    // Index 9 lies outside the 4-entry table in an uncompressed row too.
    layout.data = {3, 2, 1, 0, 0, 1, 9, 0};  // index 9 of 4 colours
    EXPECT_FALSE(decodeOs2Bitmap(buildBitmap(layout)).has_value());
}

}  // namespace
