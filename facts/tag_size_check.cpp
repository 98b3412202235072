#include "facts/tag_size_check.h"

#include "facts/bounded_tags.h"
#include "player/one_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <unistd.h>

namespace tagsize {
namespace {

// The most bytes read of one MP4 text item's value: room for
// TAG_TEXT_CHARACTERS of four bytes each.
constexpr std::size_t TEXT_VALUE_BYTES = 4 * TAG_TEXT_CHARACTERS;

// The most bytes looked through for a FLAC or Ogg file's marker where other
// bytes stand before it.
constexpr std::uint64_t MARKER_SEARCH = 64 * 1024;

// The most atoms looked at among one atom's children: real files have a
// handful; the walk stops there with what it found.
constexpr int MAX_SIBLINGS = 4096;

// Reads n bytes at offset; false when the file ends (or fails) before.
bool readAt(int fd, std::uint64_t offset, void* out, std::size_t n)
{
    auto* p = static_cast<char*>(out);
    while (n > 0) {
        const ssize_t got = ::pread(fd, p, n, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        offset += std::uint64_t(got);
        n -= std::size_t(got);
    }
    return true;
}

std::string readString(int fd, std::uint64_t offset, std::size_t n)
{
    std::string bytes(n, '\0');
    if (!readAt(fd, offset, bytes.data(), n))
        return {};
    return bytes;
}

std::uint32_t big32(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint32_t little32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// UTF-8 from a file as one clean line (the ID3v2 reader's UTF-8 text).
std::string utf8Line(std::string_view bytes)
{
    std::string frame(1, '\x03');
    frame.append(bytes);
    return id3v2TextFrame(frame);
}

bool startsWith(const unsigned char* p, const char* magic)
{
    return std::memcmp(p, magic, std::strlen(magic)) == 0;
}

constexpr unsigned char ASF_HEADER[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                          0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

// ---- FLAC: "fLaC", then metadata blocks, each after a 4-byte header (the
// last-block flag and the type in the first byte, the length in three).

struct FlacMetadata {
    std::uint64_t bytes = 0;  // headers, and every block but padding (which TagLib seeks past)
    std::optional<std::uint64_t> commentOffset;
    std::uint64_t commentSize = 0;
};

// Walks the blocks until their size is over TAGLIB_TAG_LIMIT (every block
// counts its header at least, so after at most TAGLIB_TAG_LIMIT / 4 of
// them), or, toComment, until the comment block, past pictures of any size
// but no more than MAX_SIBLINGS blocks.
FlacMetadata walkFlac(int fd, std::uint64_t start, bool toComment)
{
    FlacMetadata meta;
    std::uint64_t offset = start + 4;
    meta.bytes = 4;
    for (int blocks = 0; toComment ? !meta.commentOffset && blocks < MAX_SIBLINGS : meta.bytes <= TAGLIB_TAG_LIMIT;
         ++blocks) {
        unsigned char header[4];
        if (!readAt(fd, offset, header, sizeof header))
            break;
        const int type = header[0] & 0x7F;
        const std::uint64_t length = std::uint64_t(header[1]) << 16 | std::uint64_t(header[2]) << 8 | header[3];
        meta.bytes += 4 + (type == 1 ? 0 : length);
        if (type == 4 && !meta.commentOffset) {
            meta.commentOffset = offset + 4;
            meta.commentSize = length;
        }
        if (header[0] & 0x80)
            break;
        offset += 4 + length;
    }
    return meta;
}

// ---- Ogg: pages of a 27-byte header ("OggS" ... the segment count) and a
// segment table; a packet is its segments up to the first shorter than 255.

enum class OggCodec { Other, Vorbis, Opus, Flac, Speex };

struct OggComments {
    std::uint64_t bytes = 0;  // the pages' bytes up to the end of the comment packet(s)
    OggCodec codec = OggCodec::Other;
    std::string comment;      // the first bytes of the comment packet, when asked for
};

// Walks the pages from start to the end of the stream's header packets
// TagLib reads: the first two (identification and comments) of Vorbis,
// Opus and Speex; every metadata packet of FLAC in Ogg. Packet bytes are
// never read past the first few, save the first keep bytes of the comment
// packet.
OggComments walkOgg(int fd, std::uint64_t start, std::uint64_t fileSize, std::size_t keep)
{
    OggComments result;
    std::uint64_t offset = start;
    std::uint64_t packet = 0;       // the index of the packet the next segment belongs to
    bool packetStarts = true;       // the next segment is its packet's first
    bool lastMetadata = false;      // FLAC: the packet now read is the last metadata block
    while (result.bytes <= TAGLIB_TAG_LIMIT) {
        unsigned char header[27 + 255];
        if (offset > fileSize || fileSize - offset < 27 || !readAt(fd, offset, header, 27) ||
            !startsWith(header, "OggS"))
            return result;
        const std::size_t segments = header[26];
        if (!readAt(fd, offset + 27, header + 27, segments))
            return result;
        result.bytes += 27 + segments;
        std::uint64_t body = offset + 27 + segments;
        for (std::size_t i = 0; i < segments; ++i) {
            const std::size_t length = header[27 + i];
            if (packetStarts && length > 0) {
                unsigned char first[8] = {};
                readAt(fd, body, first, std::min<std::size_t>(length, sizeof first));
                if (packet == 0) {
                    result.codec = startsWith(first, "\x01vorbis") ? OggCodec::Vorbis
                                   : startsWith(first, "OpusHead") ? OggCodec::Opus
                                   : startsWith(first, "\x7F" "FLAC") ? OggCodec::Flac
                                   : startsWith(first, "Speex   ") ? OggCodec::Speex
                                                                    : OggCodec::Other;
                    if (result.codec == OggCodec::Other)
                        return result;
                } else if (result.codec == OggCodec::Flac) {
                    lastMetadata = (first[0] & 0x80) != 0;
                }
            }
            packetStarts = false;
            if (packet == 1 && result.comment.size() < keep) {
                const std::size_t take = std::min(length, keep - result.comment.size());
                const std::string bytes = readString(fd, body, take);
                if (bytes.size() != take)
                    return result;
                result.comment += bytes;
            }
            result.bytes += length;
            body += length;
            if (length < 255) {
                packetStarts = true;
                const bool done = result.codec == OggCodec::Flac ? packet >= 1 && lastMetadata : packet >= 1;
                if (done)
                    return result;
                ++packet;
            }
        }
        offset = body;
    }
    return result;
}

// The Vorbis comment structure inside the comment packet of the codec.
std::string_view commentStructure(OggCodec codec, std::string_view packet)
{
    switch (codec) {
    case OggCodec::Vorbis: return packet.starts_with("\x03vorbis") ? packet.substr(7) : std::string_view();
    case OggCodec::Opus: return packet.starts_with("OpusTags") ? packet.substr(8) : std::string_view();
    case OggCodec::Flac: return packet.size() >= 4 && (packet[0] & 0x7F) == 4 ? packet.substr(4) : std::string_view();
    case OggCodec::Speex: return packet;
    case OggCodec::Other: break;
    }
    return {};
}

// ---- MP4: atoms of a 4-byte size and a 4-byte type, a 64-bit size after
// them when the size is 1, and reaching the end of their parent when 0.

struct Atom {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t header = 8;
    std::uint64_t body() const { return offset + header; }
    std::uint64_t end() const { return offset + size; }
};

// The first child of the given type among the atoms from begin to end.
std::optional<Atom> findAtom(int fd, std::uint64_t begin, std::uint64_t end, const char* type)
{
    std::uint64_t offset = begin;
    for (int i = 0; i < MAX_SIBLINGS && offset < end && end - offset >= 8; ++i) {
        unsigned char header[16];
        if (!readAt(fd, offset, header, 8))
            return std::nullopt;
        Atom atom{offset, big32(header), 8};
        if (atom.size == 1) {
            if (end - offset < 16 || !readAt(fd, offset + 8, header + 8, 8))
                return std::nullopt;
            atom.size = std::uint64_t(big32(header + 8)) << 32 | big32(header + 12);
            atom.header = 16;
        } else if (atom.size == 0) {
            atom.size = end - offset;
        }
        if (atom.size < atom.header || atom.size > end - offset)
            return std::nullopt;  // TagLib stops at such an atom too
        if (std::memcmp(header + 4, type, 4) == 0)
            return atom;
        offset += atom.size;
    }
    return std::nullopt;
}

// moov/udta/meta/ilst, which TagLib reads whole.
std::optional<Atom> findItemList(int fd, std::uint64_t start, std::uint64_t fileSize)
{
    const std::optional<Atom> moov = findAtom(fd, start, fileSize, "moov");
    const std::optional<Atom> udta = moov ? findAtom(fd, moov->body(), moov->end(), "udta") : std::nullopt;
    const std::optional<Atom> meta = udta ? findAtom(fd, udta->body(), udta->end(), "meta") : std::nullopt;
    // meta is a full atom: a version and flags before its children.
    if (!meta || meta->size < meta->header + 4)
        return std::nullopt;
    return findAtom(fd, meta->body() + 4, meta->end(), "ilst");
}

// The text of an item's first data atom (a type and a locale before it).
std::string mp4Text(int fd, const Atom& item)
{
    const std::optional<Atom> data = findAtom(fd, item.body(), item.end(), "data");
    if (!data || data->size < data->header + 8)
        return {};
    const std::uint64_t size = data->size - data->header - 8;
    return utf8Line(readString(fd, data->body() + 8, std::size_t(std::min<std::uint64_t>(size, TEXT_VALUE_BYTES))));
}

TagTexts mp4Texts(int fd, std::uint64_t start, std::uint64_t fileSize)
{
    TagTexts texts;
    const std::optional<Atom> ilst = findItemList(fd, start, fileSize);
    if (!ilst)
        return texts;
    const struct {
        const char* type;
        std::string* text;
    } wanted[] = {{"\xA9nam", &texts.title}, {"\xA9" "ART", &texts.artist}, {"\xA9" "alb", &texts.album}};
    for (const auto& w : wanted)
        if (const std::optional<Atom> item = findAtom(fd, ilst->body(), ilst->end(), w.type))
            *w.text = mp4Text(fd, *item);
    return texts;
}

// The bytes the ID3v2 tag at offset takes by its header; 0 when none is there.
std::uint64_t id3TagSize(int fd, std::uint64_t offset)
{
    unsigned char h[10];
    if (!readAt(fd, offset, h, sizeof h) || !startsWith(h, "ID3"))
        return 0;
    const std::uint64_t body = std::uint64_t(h[6] & 0x7F) << 21 | std::uint64_t(h[7] & 0x7F) << 14 |
                               std::uint64_t(h[8] & 0x7F) << 7 | (h[9] & 0x7F);
    return 10 + body + ((h[5] & 0x10) ? 10 : 0);
}

// ---- WAV and AIFF: chunks of a 4-byte name and a 4-byte size (little
// endian in RIFF, big in AIFF), each padded to an even length; TagLib reads
// the ID3 chunks (and a WAV file's LIST chunks) whole.
std::uint64_t chunkTagBytes(int fd, std::uint64_t start, std::uint64_t fileSize, bool riff)
{
    std::uint64_t bytes = 12;
    std::uint64_t offset = start + 12;
    // Every chunk counts its header at least, so the walk ends after at
    // most TAGLIB_TAG_LIMIT / 8 of them.
    while (bytes <= TAGLIB_TAG_LIMIT && offset < fileSize && fileSize - offset >= 8) {
        unsigned char header[8];
        if (!readAt(fd, offset, header, sizeof header))
            break;
        const std::uint64_t size = riff ? little32(header + 4) : big32(header + 4);
        const bool id3 = startsWith(header, "ID3 ") || startsWith(header, "id3 ");
        const bool tag = id3 || (riff && startsWith(header, "LIST"));
        // TagLib reads an ID3 chunk's tag by the size its own header gives.
        bytes += 8 + (tag ? std::max(size, id3 ? id3TagSize(fd, offset + 8) : 0) : 0);
        offset += 8 + size + (size & 1);
    }
    return bytes;
}

// Where the marker first stands from start on within MARKER_SEARCH bytes.
std::optional<std::uint64_t> findMarker(int fd, std::uint64_t start, std::uint64_t fileSize, std::string_view marker)
{
    if (start >= fileSize)
        return std::nullopt;
    const std::string bytes =
        readString(fd, start, std::size_t(std::min<std::uint64_t>(MARKER_SEARCH, fileSize - start)));
    const std::size_t at = bytes.find(marker);
    if (at == std::string::npos)
        return std::nullopt;
    return start + at;
}

Format formatByName(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos)
        return Format::Unknown;
    std::string ending(path.substr(dot + 1));
    for (char& c : ending)
        c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    const struct {
        const char* ending;
        Format format;
    } endings[] = {{"flac", Format::Flac}, {"ogg", Format::Ogg},  {"oga", Format::Ogg},  {"opus", Format::Ogg},
                   {"spx", Format::Ogg},   {"m4a", Format::Mp4},  {"m4r", Format::Mp4},  {"m4b", Format::Mp4},
                   {"m4p", Format::Mp4},   {"mp4", Format::Mp4},  {"3g2", Format::Mp4},  {"m4v", Format::Mp4},
                   {"wav", Format::Riff},  {"aif", Format::Aiff}, {"aiff", Format::Aiff}, {"afc", Format::Aiff},
                   {"aifc", Format::Aiff}, {"wma", Format::Asf},  {"asf", Format::Asf}};
    for (const auto& e : endings)
        if (ending == e.ending)
            return e.format;
    return Format::Unknown;
}

Format formatByContent(const unsigned char* head)
{
    if (startsWith(head, "fLaC"))
        return Format::Flac;
    if (startsWith(head, "OggS"))
        return Format::Ogg;
    if (std::memcmp(head + 4, "ftyp", 4) == 0)
        return Format::Mp4;
    if (startsWith(head, "RIFF") && std::memcmp(head + 8, "WAVE", 4) == 0)
        return Format::Riff;
    if (startsWith(head, "FORM") && (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0))
        return Format::Aiff;
    if (std::memcmp(head, ASF_HEADER, sizeof ASF_HEADER) == 0)
        return Format::Asf;
    return Format::Unknown;
}

}  // namespace

TagSize tagSize(int fd, std::uint64_t start, std::uint64_t fileSize, std::string_view path)
{
    unsigned char head[30] = {};
    if (start < fileSize)
        readAt(fd, start, head, std::size_t(std::min<std::uint64_t>(sizeof head, fileSize - start)));
    // TagLib chooses by the name's ending, and by the content when it knows
    // none.
    const Format byContent = formatByContent(head);
    Format format = formatByName(path);
    if (format == Format::Unknown)
        format = byContent;
    if ((format == Format::Flac || format == Format::Ogg) && byContent != format) {
        // TagLib searches the file for the format's marker. Other bytes
        // before it within MARKER_SEARCH are looked through here too; a
        // file with more is no ordinary one, and is not given to TagLib,
        // which would search through all of it and read what follows.
        const std::optional<std::uint64_t> marker =
            findMarker(fd, start, fileSize, format == Format::Flac ? "fLaC" : "OggS");
        if (!marker)
            return {format, std::numeric_limits<std::uint64_t>::max(), start};
        start = *marker;
    }
    switch (format) {
    case Format::Flac: return {format, walkFlac(fd, start, false).bytes, start};
    case Format::Ogg: return {format, walkOgg(fd, start, fileSize, 0).bytes, start};
    case Format::Mp4: {
        const std::optional<Atom> ilst = findItemList(fd, start, fileSize);
        return {format, ilst ? ilst->size : 0, start};
    }
    case Format::Riff: return {format, chunkTagBytes(fd, start, fileSize, true), start};
    case Format::Aiff: return {format, chunkTagBytes(fd, start, fileSize, false), start};
    case Format::Asf:
        // The ASF header object holds every tag, pictures among them;
        // TagLib reads its objects whole.
        return {format, byContent == Format::Asf ? std::uint64_t(little32(head + 16)) |
                                                       std::uint64_t(little32(head + 20)) << 32
                                                 : 0,
                start};
    case Format::Unknown: break;
    }
    return {};
}

TagTexts readTextsBounded(int fd, const TagSize& tags, std::uint64_t fileSize)
{
    const std::uint64_t start = tags.start;
    switch (tags.format) {
    case Format::Flac: {
        if (readString(fd, start, 4) != "fLaC")
            return {};
        const FlacMetadata meta = walkFlac(fd, start, true);
        if (!meta.commentOffset)
            return {};
        const std::size_t take = std::size_t(std::min(meta.commentSize, OWN_TAG_READ_LIMIT));
        return vorbisCommentTexts(readString(fd, *meta.commentOffset, take));
    }
    case Format::Ogg: {
        const OggComments comments = walkOgg(fd, start, fileSize, OWN_TAG_READ_LIMIT);
        return vorbisCommentTexts(commentStructure(comments.codec, comments.comment));
    }
    case Format::Mp4: return mp4Texts(fd, start, fileSize);
    default: return {};
    }
}

TagTexts vorbisCommentTexts(std::string_view data)
{
    TagTexts texts;
    auto take32 = [&](std::uint32_t& n) {
        if (data.size() < 4)
            return false;
        n = little32(reinterpret_cast<const unsigned char*>(data.data()));
        data.remove_prefix(4);
        return true;
    };
    std::uint32_t vendor = 0, count = 0;
    if (!take32(vendor) || vendor > data.size())
        return texts;
    data.remove_prefix(vendor);
    if (!take32(count))
        return texts;
    std::string title, artist, album;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        if (!take32(length) || length > data.size())
            break;  // the end of what was read
        const std::string_view field = data.substr(0, length);
        data.remove_prefix(length);
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string name(field.substr(0, equals));
        for (char& c : name)
            c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
        std::string* text = name == "TITLE" ? &title : name == "ARTIST" ? &artist : name == "ALBUM" ? &album : nullptr;
        if (!text || text->size() > 4 * TAG_TEXT_CHARACTERS)
            continue;
        const std::string value = utf8Line(field.substr(equals + 1, 4 * TAG_TEXT_CHARACTERS + 4));
        if (value.empty())
            continue;
        if (!text->empty())
            *text += ' ';
        *text += value;
    }
    texts.title = tagTextLine(std::move(title), TAG_TEXT_CHARACTERS);
    texts.artist = tagTextLine(std::move(artist), TAG_TEXT_CHARACTERS);
    texts.album = tagTextLine(std::move(album), TAG_TEXT_CHARACTERS);
    return texts;
}

}  // namespace tagsize
