// Random damage to valid bitmap files: the decoder must never crash or read
// out of bounds (the sanitizer build checks the latter), and whatever it
// accepts must be a consistent image.
#include "bitmap/bitmap_builder.h"
#include "platform/gpi/os2_bitmap.h"
#include "resources/logo_bitmap.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Damages a copy of `file`: overwrites a few bytes (often in the headers and
// the colour table, where one byte matters most), sometimes cuts it short or
// lengthens it.
std::vector<unsigned char> mutate(std::span<const unsigned char> file, std::size_t headerBytes,
                                  std::mt19937& random)
{
    std::vector<unsigned char> out(file.begin(), file.end());
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < edits; ++i) {
        std::size_t span = random() % 2 ? std::min(headerBytes, out.size()) : out.size();
        if (span == 0)
            break;
        std::size_t at = random() % span;
        switch (random() % 4) {
        case 0: out[at] = static_cast<unsigned char>(random()); break;
        case 1: out[at] ^= static_cast<unsigned char>(1u << (random() % 8)); break;
        case 2: out[at] = static_cast<unsigned char>(random() % 2 ? 0 : 0xFF); break;
        default: out[at] = static_cast<unsigned char>(out[at] + 1); break;
        }
    }
    switch (random() % 8) {
    case 0: out.resize(random() % (out.size() + 1)); break;
    case 1: out.resize(out.size() + random() % 16, static_cast<unsigned char>(random())); break;
    default: break;
    }
    return out;
}

void expectConsistent(const std::optional<DecodedBitmap>& bitmap)
{
    if (!bitmap)
        return;
    ASSERT_GT(bitmap->width, 0);
    ASSERT_GT(bitmap->height, 0);
    ASSERT_LE(bitmap->width, static_cast<int>(maxBitmapDimension));
    ASSERT_LE(bitmap->height, static_cast<int>(maxBitmapDimension));
    ASSERT_EQ(bitmap->pixels.size(), static_cast<std::size_t>(bitmap->width) * bitmap->height);
}

TEST(BitmapFuzz, DamagedTinyBitmapsAreHandled)
{
    BitmapLayout layout;
    layout.cx = 5;
    layout.data = {0x02, 0x01, 0x00, 0x03, 0x02, 0x03, 0x01, 0x00, 0x00, 0x00,
                 0x00, 0x02, 0x01, 0x00, 0x04, 0x02, 0x00, 0x00,
                 0x05, 0x03, 0x00, 0x01};
    const auto file = buildBitmap(layout);
    ASSERT_TRUE(decodeOs2Bitmap(file).has_value());
    std::mt19937 random(20240611);
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        auto damaged = mutate(file, file.size(), random);
        auto bitmap = decodeOs2Bitmap(damaged);
        expectConsistent(bitmap);
        accepted += bitmap.has_value();
    }
    // Damage to the pixel values alone still decodes: the loop reached the
    // decoding itself, not only the header checks.
    EXPECT_GT(accepted, 0);
}

TEST(BitmapFuzz, DamagedLogosAreHandled)
{
    const auto logo = logoBitmapResource();
    ASSERT_TRUE(decodeOs2Bitmap(logo).has_value());
    std::mt19937 random(1102);
    int accepted = 0;
    for (int i = 0; i < 2000; ++i) {
        auto damaged = mutate(logo, 1102, random);
        auto bitmap = decodeOs2Bitmap(damaged);
        expectConsistent(bitmap);
        accepted += bitmap.has_value();
    }
    EXPECT_GT(accepted, 0);
}

}  // namespace
