// The playing time of an MPEG audio file (what mpg123 plays), found by
// walking its frame headers: exact for constant and variable bit rates alike,
// with or without a Xing/Info/VBRI header, and for cut-off files, up to 64
// MiB of stream; a longer stream's rest is counted at the rate walked (an
// estimate, exact for a constant bit rate), so no file costs more than that.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

struct MpegAudioLength {
    std::uint64_t samples = 0;     // decoded samples per channel
    std::uint32_t sampleRate = 0;  // Hz
    std::chrono::milliseconds duration() const
    {
        return std::chrono::milliseconds(sampleRate ? samples * 1000 / sampleRate : 0);
    }
};

// Nothing when the file cannot be read or holds no MPEG audio stream (a
// stream needs four frames in a row that agree, so stray sync bytes in other
// data do not count). A leading ID3v2 tag and trailing tags are passed over;
// less than 1 KiB of junk between frames is skipped as mpg123 skips it (more
// ends the stream for it, and so the count); a frame cut off at the end is
// not counted. Free-format streams (no bit rate in the
// header) are not measured. Encoder delay and padding noted in a LAME tag are
// subtracted, as a gapless decoder drops them.
std::optional<MpegAudioLength> mpegAudioLength(const std::string& path);
