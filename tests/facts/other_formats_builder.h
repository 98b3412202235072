// Builds FLAC, Ogg (Vorbis, Opus) and MP4 files byte by byte for the tag
// tests: their headers, their tags, and a few bytes standing for the audio.
// A large block of zeros (a picture) is written as a hole (a seek past it),
// so a file of tens of MB costs a few bytes of disk and no time.
#pragma once

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace formattest {

// Bytes, and holes of zeros between them.
struct Piece {
    std::string bytes;
    std::uint64_t zeros = 0;  // after bytes
};
using Pieces = std::vector<Piece>;

inline bool writeFile(const std::string& path, const Pieces& pieces)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    off_t at = 0;
    bool ok = true;
    for (const Piece& p : pieces) {
        ok = ok && ::pwrite(fd, p.bytes.data(), p.bytes.size(), at) == ssize_t(p.bytes.size());
        at += off_t(p.bytes.size() + p.zeros);
    }
    ok = ok && ::ftruncate(fd, at) == 0;
    ::close(fd);
    return ok;
}

inline std::string little32(std::uint32_t n) { return {char(n), char(n >> 8), char(n >> 16), char(n >> 24)}; }
inline std::string big32(std::uint32_t n) { return {char(n >> 24), char(n >> 16), char(n >> 8), char(n)}; }

// A Vorbis comment structure: vendor, count, "NAME=value" fields.
inline std::string vorbisComment(const std::vector<std::string>& fields)
{
    std::string out = little32(8) + "Quaverly" + little32(std::uint32_t(fields.size()));
    for (const std::string& f : fields)
        out += little32(std::uint32_t(f.size())) + f;
    return out;
}

// ---- FLAC
inline std::string flacBlockHeader(int type, std::uint32_t length, bool last)
{
    return {char((last ? 0x80 : 0) | type), char(length >> 16), char(length >> 8), char(length)};
}

// STREAMINFO: 4096-sample blocks, 44.1 kHz, stereo, 16 bits, 1 s.
inline std::string flacStreamInfo()
{
    std::string info = {0x10, 0x00, 0x10, 0x00, 0, 0, 0, 0, 0, 0};
    // 20 bits rate, 3 bits channels-1, 5 bits bps-1, 36 bits samples.
    const std::uint64_t packed = std::uint64_t(44100) << 44 | std::uint64_t(1) << 41 | std::uint64_t(15) << 36 | 44100;
    for (int shift = 56; shift >= 0; shift -= 8)
        info += char(packed >> shift);
    info += std::string(16, '\0');  // MD5
    return flacBlockHeader(0, std::uint32_t(info.size()), false) + info;
}

// A FLAC picture block of pictureSize bytes in all (header fields and zeros).
inline Pieces flacPicture(std::uint32_t pictureSize, bool last)
{
    std::string fields = big32(3) + big32(9) + "image/png" + big32(0) + big32(0) + big32(0) + big32(0) + big32(0);
    fields += big32(pictureSize - std::uint32_t(fields.size()) - 4);
    return {{flacBlockHeader(6, pictureSize, last) + fields, pictureSize - fields.size()}};
}

inline std::string flacComment(const std::vector<std::string>& fields, bool last)
{
    const std::string comment = vorbisComment(fields);
    return flacBlockHeader(4, std::uint32_t(comment.size()), last) + comment;
}

inline const std::string FLAC_FRAME = std::string("\xFF\xF8\x69\x18\x00\x00", 6) + std::string(64, '\0');

// ---- Ogg
inline std::uint32_t oggCrc(const std::string& page)
{
    std::uint32_t crc = 0;
    for (unsigned char c : page) {
        crc ^= std::uint32_t(c) << 24;
        for (int k = 0; k < 8; ++k)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The packets laid out in pages of at most 255 segments, each packet
// starting a page of its own; the last page ends the stream.
inline std::string oggStream(const std::vector<std::string>& packets)
{
    std::string out;
    std::uint32_t sequence = 0;
    for (std::size_t p = 0; p < packets.size(); ++p) {
        const std::string& packet = packets[p];
        std::vector<unsigned char> lacing(packet.size() / 255, 255);
        lacing.push_back(static_cast<unsigned char>(packet.size() % 255));
        std::size_t done = 0, used = 0;
        bool continued = false;
        while (done < lacing.size()) {
            const std::size_t n = std::min<std::size_t>(255, lacing.size() - done);
            std::size_t bodySize = 0;
            for (std::size_t i = 0; i < n; ++i)
                bodySize += lacing[done + i];
            const bool lastPage = p + 1 == packets.size() && done + n == lacing.size();
            std::string page = "OggS";
            page += '\0';
            page += char((continued ? 1 : 0) | (sequence == 0 ? 2 : 0) | (lastPage ? 4 : 0));
            const std::uint64_t granule = p < 2 ? 0 : 48000;
            for (int i = 0; i < 8; ++i)
                page += char(granule >> (8 * i));
            page += little32(0x51AF) + little32(sequence++) + little32(0);
            page += char(n);
            page.append(reinterpret_cast<const char*>(lacing.data()) + done, n);
            page += packet.substr(used, bodySize);
            const std::string crc = little32(oggCrc(page));
            page.replace(22, 4, crc);
            out += page;
            done += n;
            used += bodySize;
            continued = true;
        }
    }
    return out;
}

inline std::string vorbisIdentification()
{
    return std::string("\x01vorbis", 7) + little32(0) + char(2) + little32(44100) + little32(0) + little32(128000) +
           little32(0) + char(0xB8) + char(1);
}

inline std::string opusHead()
{
    return std::string("OpusHead\x01\x02\x38\x01\x80\xBB\x00\x00\x00\x00\x00", 19);
}

inline std::string oggVorbis(const std::vector<std::string>& fields)
{
    return oggStream({vorbisIdentification(), std::string("\x03vorbis", 7) + vorbisComment(fields) + char(1),
                      std::string("\x05vorbis", 7) + std::string(32, '\0'), std::string(40, '\0')});
}

inline std::string oggOpus(const std::vector<std::string>& fields)
{
    return oggStream({opusHead(), "OpusTags" + vorbisComment(fields), std::string(40, '\0')});
}

// ---- MP4
inline std::string atom(const std::string& type, const std::string& body)
{
    return big32(std::uint32_t(8 + body.size())) + type + body;
}

inline std::string mp4Text(const std::string& type, const std::string& text)
{
    return atom(type, atom("data", big32(1) + big32(0) + text));
}

// ftyp, moov/udta/meta/ilst holding items before a cover of coverSize
// zeros, and the items after it; then an mdat.
inline Pieces mp4File(const std::string& itemsBefore, std::uint32_t coverSize, const std::string& itemsAfter)
{
    const std::string ftyp = atom("ftyp", "M4A " + big32(0) + "M4A mp42isom");
    const std::string hdlr = atom("hdlr", big32(0) + big32(0) + "mdirappl" + std::string(9, '\0'));
    const std::uint32_t cover = coverSize ? 8 + 16 + coverSize : 0;
    const std::uint32_t ilstSize = std::uint32_t(8 + itemsBefore.size() + cover + itemsAfter.size());
    const std::uint32_t metaSize = std::uint32_t(8 + 4 + hdlr.size() + ilstSize);
    const std::uint32_t udtaSize = 8 + metaSize;
    const std::uint32_t moovSize = 8 + udtaSize;
    std::string head = ftyp + big32(moovSize) + "moov" + big32(udtaSize) + "udta" + big32(metaSize) + "meta" +
                       big32(0) + hdlr + big32(ilstSize) + "ilst" + itemsBefore;
    Pieces pieces;
    if (coverSize) {
        head += big32(cover) + "covr" + big32(16 + coverSize) + "data" + big32(14) + big32(0);
        pieces.push_back({head, coverSize});
        head.clear();
    }
    pieces.push_back({head + itemsAfter + atom("mdat", std::string(64, '\0')), 0});
    return pieces;
}

}  // namespace formattest
