// The logo tool's RLE8 encoder and bitmap writer against the decoder.
#include "platform/gpi/os2_bitmap.h"
#include "tools/os2_bitmap_writer.h"
#include "tools/rle8_encoder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

constexpr int width = 37;  // odd, so absolute runs need their pad byte
constexpr int height = 6;

// Long runs, single pixels, noise and a full-width run longer than 255 would
// allow if the image were wider; indices 0..9.
std::vector<std::uint8_t> sampleIndices()
{
    std::mt19937 random(7);
    std::vector<std::uint8_t> px(width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t v = 0;
            switch (y) {
            case 0: v = 3; break;                                   // one run
            case 1: v = static_cast<std::uint8_t>(random() % 10); break;  // noise
            case 2: v = static_cast<std::uint8_t>(x < 20 ? 5 : random() % 10); break;
            case 3: v = static_cast<std::uint8_t>(x % 2); break;    // alternating
            case 4: v = static_cast<std::uint8_t>(x / 4 % 10); break;  // runs of 4
            default: v = static_cast<std::uint8_t>(x == 17 ? 9 : 1); break;
            }
            px[y * width + x] = v;
        }
    return px;
}

std::vector<std::uint32_t> palette()
{
    std::vector<std::uint32_t> p;
    for (std::uint32_t i = 0; i < 10; ++i)
        p.push_back(i * 0x112233);
    return p;
}

std::vector<std::uint32_t> expectedPixels(const std::vector<std::uint8_t>& indices)
{
    auto pal = palette();
    std::vector<std::uint32_t> out;
    for (std::uint8_t i : indices)
        out.push_back(0xFF000000u | pal[i]);
    return out;
}

TEST(Rle8RoundTrip, MinimalAndLengthenedStreamsDecodeToTheSamePixels)
{
    const auto indices = sampleIndices();
    const auto expected = expectedPixels(indices);
    auto minimal = rle8::encodeRle8(indices, width, height);
    ASSERT_TRUE(minimal.has_value());
    // Every even length from the minimum up to where no piece can be split.
    std::size_t size = minimal->size();
    for (;; size += 2) {
        auto stream = rle8::encodeRle8(indices, width, height, size);
        if (!stream)
            break;
        ASSERT_EQ(stream->size(), size);
        auto file = os2bmp::writeRle8Bitmap(width, height, palette(), 10, *stream);
        auto bitmap = decodeOs2Bitmap(file);
        ASSERT_TRUE(bitmap.has_value()) << "length " << size;
        EXPECT_EQ(bitmap->width, width);
        EXPECT_EQ(bitmap->height, height);
        EXPECT_EQ(bitmap->pixels, expected) << "length " << size;
    }
    // Splitting stops only once nearly every pixel is a run of its own.
    EXPECT_GE(size, 2u * width * height - 4u * height);
}

TEST(Rle8RoundTrip, UnreachableLengthsAreRefused)
{
    const auto indices = sampleIndices();
    auto minimal = rle8::encodeRle8(indices, width, height);
    ASSERT_TRUE(minimal.has_value());
    EXPECT_FALSE(rle8::encodeRle8(indices, width, height, minimal->size() - 2).has_value());
    EXPECT_FALSE(rle8::encodeRle8(indices, width, height, minimal->size() + 1).has_value());
    EXPECT_FALSE(rle8::encodeRle8(indices, width, height, 10 * indices.size()).has_value());
    EXPECT_FALSE(rle8::encodeRle8(indices, width, height + 1).has_value());
}

TEST(Rle8RoundTrip, MinimalEncodingOfKnownRows)
{
    struct Case {
        std::vector<std::uint8_t> row;
        std::vector<unsigned char> stream;
    };
    const Case cases[] = {
        {{4, 4, 4, 4}, {4, 4, 0, 1}},
        {{1, 2, 3, 4}, {0, 4, 1, 2, 3, 4, 0, 1}},
        {{1, 2}, {1, 1, 1, 2, 0, 1}},
        {std::vector<std::uint8_t>(300, 6), {255, 6, 45, 6, 0, 1}},
        {{1, 2, 5, 5, 5, 5}, {1, 1, 1, 2, 4, 5, 0, 1}},
        {{1, 2, 3, 4, 7, 7, 7}, {0, 4, 1, 2, 3, 4, 3, 7, 0, 1}},
    };
    for (const Case& c : cases) {
        auto stream = rle8::encodeRle8(c.row, static_cast<int>(c.row.size()), 1);
        ASSERT_TRUE(stream.has_value());
        EXPECT_EQ(*stream, c.stream);
    }
}

}  // namespace
