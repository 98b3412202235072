// The OS/2 bitmap decoder: any bytes are rejected or decoded into a
// consistent image, never read or written out of bounds (the sanitizers
// watch every access).
#include "fuzz_support.h"
#include "platform/gpi/os2_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const unsigned char> file(data, size);
    const auto header = readOs2BitmapHeader(file);
    const auto bitmap = decodeOs2Bitmap(file);
    if (!bitmap)
        return 0;
    FUZZ_CHECK(header.has_value());
    FUZZ_CHECK(bitmap->width > 0 && bitmap->height > 0);
    FUZZ_CHECK(std::uint32_t(bitmap->width) <= maxBitmapDimension &&
               std::uint32_t(bitmap->height) <= maxBitmapDimension);
    FUZZ_CHECK(bitmap->pixels.size() == std::size_t(bitmap->width) * std::size_t(bitmap->height));
    for (std::uint32_t pixel : bitmap->pixels)
        FUZZ_CHECK((pixel >> 24) == 0xFF);
    return 0;
}
