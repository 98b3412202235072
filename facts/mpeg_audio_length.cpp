#include "facts/mpeg_audio_length.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// How far mpg123 looks for the first frame after the ID3v2 tag, and how far
// for the next one when a frame boundary is lost: it plays no further when
// more junk than that lies between frames, so neither do we count.
constexpr std::uint64_t FIRST_FRAME_SEARCH = 64 * 1024;
constexpr std::uint64_t RESYNC_SEARCH = 1023;
// Frames in a row that must agree before bytes count as an audio stream.
constexpr int FRAMES_TO_TRUST = 4;
// The most bytes of a stream walked frame by frame (over an hour at 128
// kbit/s); the rest of a longer file is counted at the rate of samples per
// byte walked, so the time a length takes does not grow with the file.
constexpr std::uint64_t MAX_STREAM_WALK = 64 * 1024 * 1024;

struct FrameHeader {
    int version = 0;  // 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5
    int layer = 0;    // 1..3
    std::uint32_t sampleRate = 0;
    std::uint32_t size = 0;      // bytes, header included
    std::uint32_t samples = 0;   // per channel
    bool mono = false;

    bool sameStream(const FrameHeader& other) const
    {
        return version == other.version && layer == other.layer && sampleRate == other.sampleRate;
    }
};

std::optional<FrameHeader> parseHeader(const unsigned char* b)
{
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int versionBits = (b[1] >> 3) & 3;
    const int layerBits = (b[1] >> 1) & 3;
    const int bitrateIndex = b[2] >> 4;
    const int rateIndex = (b[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    static constexpr std::array<std::array<std::uint16_t, 15>, 5> kbps{{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer 1
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer 2
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer 3
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2/2.5 layer 1
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2/2.5 layers 2, 3
    }};
    static constexpr std::array<std::uint32_t, 3> mpeg1Rates{44100, 48000, 32000};
    FrameHeader h;
    h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    h.layer = 4 - layerBits;
    const bool mpeg1 = h.version == 1;
    const std::size_t table = mpeg1 ? std::size_t(h.layer - 1) : (h.layer == 1 ? 3 : 4);
    const std::uint32_t bitrate = kbps[table][std::size_t(bitrateIndex)] * 1000u;
    h.sampleRate = mpeg1Rates[std::size_t(rateIndex)] / (mpeg1 ? 1 : h.version == 2 ? 2 : 4);
    const std::uint32_t padding = (b[2] >> 1) & 1;
    h.mono = (b[3] >> 6) == 3;
    if (h.layer == 1) {
        h.samples = 384;
        h.size = (12 * bitrate / h.sampleRate + padding) * 4;
    } else if (h.layer == 2 || mpeg1) {
        h.samples = 1152;
        h.size = 144 * bitrate / h.sampleRate + padding;
    } else {
        h.samples = 576;
        h.size = 72 * bitrate / h.sampleRate + padding;
    }
    return h;
}

// Reads a file through a window of a few hundred KiB that moves forward,
// so each byte is read once however the frames fall.
class FileWindow {
public:
    explicit FileWindow(int fd, std::uint64_t size) : fd_(fd), size_(size), buffer_(512 * 1024) {}

    std::uint64_t size() const { return size_; }

    // The n bytes at pos, or nullptr when the file ends (or fails) before.
    const unsigned char* at(std::uint64_t pos, std::size_t n)
    {
        if (pos + n > size_ || n > buffer_.size())
            return nullptr;
        if (pos < start_ || pos + n > start_ + length_) {
            start_ = pos;
            length_ = 0;
            while (length_ < buffer_.size() && start_ + length_ < size_) {
                const ssize_t got = ::pread(fd_, buffer_.data() + length_, buffer_.size() - length_,
                                            off_t(start_ + length_));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                length_ += std::size_t(got);
            }
            if (pos + n > start_ + length_)
                return nullptr;
        }
        return buffer_.data() + (pos - start_);
    }

private:
    int fd_;
    std::uint64_t size_;
    std::vector<unsigned char> buffer_;
    std::uint64_t start_ = 0;
    std::size_t length_ = 0;
};

std::optional<FrameHeader> headerAt(FileWindow& file, std::uint64_t pos)
{
    const unsigned char* b = file.at(pos, 4);
    return b ? parseHeader(b) : std::nullopt;
}

// Whether count frames in a row of the same stream start at pos (fewer when
// the file ends right after the last of them).
bool framesAgree(FileWindow& file, std::uint64_t pos, const FrameHeader& first, int count)
{
    for (int i = 0; i < count; ++i) {
        if (pos == file.size() && i > 0)
            return true;
        const std::optional<FrameHeader> h = headerAt(file, pos);
        if (!h || !h->sameStream(first) || pos + h->size > file.size())
            return false;
        pos += h->size;
    }
    return true;
}

// The first position in [from, from + limit) where a trusted run of frames
// starts (like reference, when given).
std::optional<std::uint64_t> findStream(FileWindow& file, std::uint64_t from, std::uint64_t limit,
                                        const std::optional<FrameHeader>& reference)
{
    for (std::uint64_t pos = from; pos < from + limit; ++pos) {
        const unsigned char* b = file.at(pos, 4);
        if (!b)
            return std::nullopt;
        if (b[0] != 0xFF)
            continue;
        const std::optional<FrameHeader> h = parseHeader(b);
        if (h && (!reference || h->sameStream(*reference)) && framesAgree(file, pos, *h, FRAMES_TO_TRUST))
            return pos;
    }
    return std::nullopt;
}

// The end of the ID3v2 tags at the start of the file.
std::uint64_t skipId3v2(FileWindow& file)
{
    std::uint64_t pos = 0;
    while (const unsigned char* b = file.at(pos, 10)) {
        if (std::memcmp(b, "ID3", 3) != 0 || ((b[6] | b[7] | b[8] | b[9]) & 0x80))
            break;
        const std::uint64_t size = (std::uint64_t(b[6]) << 21) | (std::uint64_t(b[7]) << 14) |
                                   (std::uint64_t(b[8]) << 7) | b[9];
        pos += 10 + size + ((b[5] & 0x10) ? 10 : 0);
    }
    return pos;
}

struct InfoFrame {
    std::uint32_t dropSamples = 0;  // encoder delay plus padding, from a LAME tag
};

// A Xing, Info or VBRI header in the first frame: a frame without audio.
std::optional<InfoFrame> infoFrame(FileWindow& file, std::uint64_t pos, const FrameHeader& h)
{
    const unsigned char* frame = file.at(pos, h.size);
    if (!frame)
        return std::nullopt;
    const std::size_t sideInfo = h.version == 1 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
    const std::size_t xing = 4 + sideInfo;
    if (xing + 8 <= h.size &&
        (std::memcmp(frame + xing, "Xing", 4) == 0 || std::memcmp(frame + xing, "Info", 4) == 0)) {
        const std::uint32_t flags = (std::uint32_t(frame[xing + 4]) << 24) |
                                    (std::uint32_t(frame[xing + 5]) << 16) |
                                    (std::uint32_t(frame[xing + 6]) << 8) | frame[xing + 7];
        std::size_t lame = xing + 8;
        lame += (flags & 1) ? 4 : 0;
        lame += (flags & 2) ? 4 : 0;
        lame += (flags & 4) ? 100 : 0;
        lame += (flags & 8) ? 4 : 0;
        InfoFrame info;
        if (lame + 24 <= h.size && std::memcmp(frame + lame, "LAME", 4) == 0) {
            const unsigned char* d = frame + lame + 21;
            const std::uint32_t delay = (std::uint32_t(d[0]) << 4) | (d[1] >> 4);
            const std::uint32_t padding = (std::uint32_t(d[1] & 0x0F) << 8) | d[2];
            info.dropSamples = delay + padding;
        }
        return info;
    }
    if (4 + 32 + 4 <= h.size && std::memcmp(frame + 4 + 32, "VBRI", 4) == 0)
        return InfoFrame{};
    return std::nullopt;
}

}  // namespace

std::optional<MpegAudioLength> mpegAudioLength(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    FileWindow file(fd, std::uint64_t(st.st_size));
    std::optional<MpegAudioLength> result;
    if (const std::optional<std::uint64_t> start = findStream(file, skipId3v2(file), FIRST_FRAME_SEARCH, std::nullopt)) {
        const FrameHeader first = *headerAt(file, *start);
        std::uint64_t pos = *start;
        std::uint64_t samples = 0;
        std::uint32_t drop = 0;
        if (const std::optional<InfoFrame> info = infoFrame(file, pos, first)) {
            drop = info->dropSamples;
            pos += first.size;
        }
        const std::uint64_t walkFrom = pos;
        while (pos < file.size()) {
            if (pos - walkFrom >= MAX_STREAM_WALK) {
                const long double perByte = (long double)samples / (long double)(pos - walkFrom);
                samples += std::uint64_t(perByte * (long double)(file.size() - pos));
                break;
            }
            std::optional<FrameHeader> h = headerAt(file, pos);
            if (!h || !h->sameStream(first)) {
                // Bytes that are no frame: a trailing tag, or damage the
                // decoder skips over.
                const std::optional<std::uint64_t> next = findStream(file, pos + 1, RESYNC_SEARCH, first);
                if (!next)
                    break;
                pos = *next;
                h = headerAt(file, pos);
            }
            if (pos + h->size > file.size())
                break;  // cut off: a decoder cannot play it
            samples += h->samples;
            pos += h->size;
        }
        result = MpegAudioLength{samples > drop ? samples - drop : 0, first.sampleRate};
    }
    ::close(fd);
    return result;
}
