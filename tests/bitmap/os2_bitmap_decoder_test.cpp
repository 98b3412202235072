// The bitmap decoder on small hand-made files: what it decodes, and the
// malformed files it must reject.
#include "bitmap/bitmap_builder.h"
#include "platform/gpi/os2_bitmap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr std::uint32_t k = 0xFF000000;  // opaque
constexpr std::uint32_t black = k | 0x000000, red = k | 0xFF0000, green = k | 0x00FF00, blue = k | 0x0000FF;

// 4 x 3, RLE8: the bottom row one encoded run, the middle row an absolute run
// (with its pad byte) and a run, the top row a delta over two pixels, which
// keep colour 0, and a run.
BitmapSpec tinyRle8()
{
    BitmapSpec spec;
    spec.data = {
        0x04, 0x01, 0x00, 0x00,                                            // bottom
        0x00, 0x03, 0x02, 0x03, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,        // middle
        0x00, 0x02, 0x02, 0x00, 0x02, 0x03, 0x00, 0x01,                    // top, end
    };
    return spec;
}

const std::vector<std::uint32_t> tinyRle8Pixels = {
    black, black, blue, blue,    // top
    green, blue, red, black,     // middle
    red, red, red, red,          // bottom
};

struct GoodCase {
    std::string name;
    BitmapSpec spec;
    std::vector<std::uint32_t> pixels;  // top row first
};

std::vector<GoodCase> goodCases()
{
    std::vector<GoodCase> cases;
    cases.push_back({"rle8", tinyRle8(), tinyRle8Pixels});
    {
        // An end of line and the end of bitmap before the rows are full.
        BitmapSpec spec = tinyRle8();
        spec.data = {0x01, 0x02, 0x00, 0x00, 0x02, 0x03, 0x00, 0x01};
        cases.push_back({"rle8 early ends", spec,
                         {black, black, black, black, blue, blue, black, black, green, black, black, black}});
    }
    {
        BitmapSpec spec;
        spec.cx = 3;
        spec.cy = 2;
        spec.compression = 0;
        spec.data = {3, 2, 1, 0, 0, 1, 2, 0};  // rows padded to 4 bytes
        cases.push_back({"8 bpp", spec, {black, red, green, blue, green, red}});
    }
    {
        BitmapSpec spec;
        spec.cx = 3;
        spec.cy = 2;
        spec.bits = 4;
        spec.compression = 0;
        spec.cclrUsed = 0;
        spec.palette.resize(16, 0);
        spec.data = {0x12, 0x30, 0, 0, 0x03, 0x20, 0, 0};
        cases.push_back({"4 bpp", spec, {black, blue, green, red, green, blue}});
    }
    {
        BitmapSpec spec;
        spec.cx = 10;
        spec.cy = 1;
        spec.bits = 1;
        spec.compression = 0;
        spec.cclrUsed = 2;
        spec.palette = {0x000000, 0xFFFFFF};
        spec.data = {0xA5, 0x40, 0, 0};
        std::uint32_t w = k | 0xFFFFFF;
        cases.push_back({"1 bpp", spec, {w, black, w, black, black, w, black, w, black, w}});
    }
    {
        BitmapSpec spec;
        spec.cx = 2;
        spec.cy = 2;
        spec.bits = 24;
        spec.compression = 0;
        spec.cclrUsed = 0;
        spec.palette.clear();
        spec.data = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0,    // bottom: B G R
                     0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0};
        cases.push_back({"24 bpp", spec, {k | 0x302010, k | 0x605040, k | 0x030201, k | 0x060504}});
    }
    {
        BitmapSpec spec = tinyRle8();
        spec.cbFix = 40;
        cases.push_back({"Windows info header", spec, tinyRle8Pixels});
    }
    {
        BitmapSpec spec;
        spec.cbFix = 12;
        spec.cx = 2;
        spec.cy = 1;
        spec.cclrUsed = 0;
        spec.bits = 8;
        spec.palette.assign(256, 0x0000FF);
        spec.palette[7] = 0x123456;
        spec.data = {7, 0, 0, 0};
        cases.push_back({"OS/2 1.x info header", spec, {k | 0x123456, blue}});
    }
    return cases;
}

TEST(Os2BitmapDecoder, DecodesSupportedFormats)
{
    for (const GoodCase& c : goodCases()) {
        SCOPED_TRACE(c.name);
        auto file = buildBitmap(c.spec);
        auto bitmap = decodeOs2Bitmap(file);
        ASSERT_TRUE(bitmap.has_value());
        EXPECT_EQ(bitmap->width, static_cast<int>(c.spec.cx));
        EXPECT_EQ(bitmap->height, static_cast<int>(c.spec.cy));
        EXPECT_EQ(bitmap->pixels, c.pixels);
    }
}

TEST(Os2BitmapDecoder, Rle8WithoutImageSizeReadsToTheEnd)
{
    auto file = buildBitmap(tinyRle8());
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
    auto set = [](std::size_t at, std::uint32_t v, int bytes) {
        return [=](std::vector<unsigned char>& f) { patchLe(f, at, v, bytes); };
    };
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
             patchLe(f, field::cbImage, 10, 4);
         }},
        {"end of line past the image", [&](auto& f) {
             f.resize(data);
             f.insert(f.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
             patchLe(f, field::cbImage, 10, 4);
         }},
    };
    const auto original = buildBitmap(tinyRle8());
    ASSERT_TRUE(decodeOs2Bitmap(original).has_value());
    for (const Mutation& m : mutations) {
        auto file = original;
        m.apply(file);
        EXPECT_FALSE(decodeOs2Bitmap(file).has_value()) << m.name;
    }
}

TEST(Os2BitmapDecoder, RejectsUncompressedPixelsPastTheData)
{
    BitmapSpec spec;
    spec.cx = 3;
    spec.cy = 2;
    spec.compression = 0;
    spec.data = {3, 2, 1, 0, 0, 1, 2};  // the last row's pad byte is missing
    EXPECT_FALSE(decodeOs2Bitmap(buildBitmap(spec)).has_value());
    spec.data = {3, 2, 1, 0, 0, 1, 9, 0};  // index 9 of 4 colours
    EXPECT_FALSE(decodeOs2Bitmap(buildBitmap(spec)).has_value());
}

}  // namespace
