// Decoding the logo bitmap, as the logo window does at every WM_PAINT, and
// encoding it as the build-time tool does.
#include "platform/gpi/os2_bitmap.h"
#include "resources/logo_bitmap.h"
#include "tools/rle8_encoder.h"

#include <benchmark/benchmark.h>

static void decodeLogo(benchmark::State& state)
{
    const auto logo = logoBitmapResource();
    for (auto _ : state) {
        auto bitmap = decodeOs2Bitmap(logo);
        benchmark::DoNotOptimize(bitmap);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * logo.size());
}
BENCHMARK(decodeLogo);

static void encodeLogoToExactLength(benchmark::State& state)
{
    auto bitmap = decodeOs2Bitmap(logoBitmapResource());
    // Back from colours to palette indices through the colour table.
    const auto logo = logoBitmapResource();
    std::vector<std::uint8_t> indices;
    for (std::uint32_t argb : bitmap->pixels) {
        std::uint8_t index = 0;
        for (int i = 0; i < 256; ++i) {
            const unsigned char* e = logo.data() + 78 + 4 * i;
            if ((argb & 0xFFFFFF) == (std::uint32_t(e[2]) << 16 | e[1] << 8 | e[0])) {
                index = static_cast<std::uint8_t>(i);
                break;
            }
        }
        indices.push_back(index);
    }
    for (auto _ : state) {
        auto stream = rle8::encodeRle8(indices, bitmap->width, bitmap->height, 56112);
        benchmark::DoNotOptimize(stream);
    }
}
BENCHMARK(encodeLogoToExactLength)->Unit(benchmark::kMillisecond);
