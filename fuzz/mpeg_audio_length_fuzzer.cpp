// The MPEG frame-header walk on any bytes: it never reads out of bounds,
// never hangs, and a length it gives is one the bytes can hold (a frame of
// at least 16 bytes plays at most 384 samples) at a rate MPEG audio has.
#include "facts/mpeg_audio_length.h"
#include "fuzz_support.h"

#include <algorithm>
#include <array>

FUZZ_IN_WORK_DIRECTORY()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::putFile("track.mp3", std::string_view(reinterpret_cast<const char*>(data), size));
    const std::optional<MpegAudioLength> length = mpegAudioLength("track.mp3");
    if (!length)
        return 0;
    static constexpr std::array<std::uint32_t, 9> rates{44100, 48000, 32000, 22050, 24000,
                                                        16000, 11025, 12000, 8000};
    FUZZ_CHECK(std::find(rates.begin(), rates.end(), length->sampleRate) != rates.end());
    FUZZ_CHECK(length->samples <= std::uint64_t(size) / 16 * 384);
    return 0;
}
