#include "facts/bounded_tags.h"

#include "player/one_line.h"

#include <algorithm>
#include <unistd.h>
#include <vector>

namespace {

// The most bytes read of one text frame: room for TAG_TEXT_CHARACTERS of
// four bytes each, and for the byte order marks and separators of several
// values.
constexpr std::size_t TEXT_FRAME_BYTES = 1 + 8 * TAG_TEXT_CHARACTERS;

constexpr char32_t REPLACEMENT = 0xFFFD;

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void appendLatin1(std::string& out, std::string_view bytes)
{
    for (char b : bytes)
        appendUtf8(out, static_cast<unsigned char>(b));
}

// Well-formed UTF-8 is kept as it is; every byte of an ill-formed sequence
// becomes U+FFFD.
void appendUtf8Bytes(std::string& out, std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::size_t length = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3
                                        : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        bool wellFormed = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            unsigned char low = 0x80, high = 0xBF;
            if (k == 1 && b == 0xE0)
                low = 0xA0;
            else if (k == 1 && b == 0xED)
                high = 0x9F;  // no surrogates
            else if (k == 1 && b == 0xF0)
                low = 0x90;
            else if (k == 1 && b == 0xF4)
                high = 0x8F;  // nothing above U+10FFFF
            wellFormed = c >= low && c <= high;
        }
        if (!wellFormed) {
            appendUtf8(out, REPLACEMENT);
            ++i;
            continue;
        }
        out.append(bytes.substr(i, length));
        i += length;
    }
}

void appendUtf16(std::string& out, std::string_view bytes, bool bigEndian)
{
    auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? char32_t(a << 8 | b) : char32_t(b << 8 | a);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t next = unit(i + 2);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
                i += 2;
                continue;
            }
        }
        appendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? REPLACEMENT : u);
    }
}

// One value of a text frame in its encoding, appended as UTF-8.
void appendValue(std::string& out, unsigned char encoding, std::string_view value)
{
    switch (encoding) {
    case 0: appendLatin1(out, value); break;
    case 1:
        // Each value carries its byte order mark; without one it is not
        // read (as TagLib does not).
        if (value.size() >= 2 && value[0] == '\xFF' && value[1] == '\xFE')
            appendUtf16(out, value.substr(2), false);
        else if (value.size() >= 2 && value[0] == '\xFE' && value[1] == '\xFF')
            appendUtf16(out, value.substr(2), true);
        break;
    case 2: appendUtf16(out, value, true); break;
    case 3:
        if (value.starts_with("\xEF\xBB\xBF"))
            value.remove_prefix(3);
        appendUtf8Bytes(out, value);
        break;
    default: break;
    }
}

// Reads the text of an ID3v1 tag field: ISO-8859-1, up to its first NUL.
std::string id3v1Field(const char* field, std::size_t size)
{
    std::string_view bytes(field, size);
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string text;
    appendLatin1(text, bytes);
    return tagTextLine(std::move(text), TAG_TEXT_CHARACTERS);
}

void fillFromId3v1(int fd, std::uint64_t fileSize, std::uint64_t id3v2Size, TagTexts& texts)
{
    char v1[128];
    if (fileSize < id3v2Size + sizeof v1 || !id3v2::readAt(fd, fileSize - sizeof v1, v1, sizeof v1))
        return;
    if (v1[0] != 'T' || v1[1] != 'A' || v1[2] != 'G')
        return;
    if (texts.title.empty())
        texts.title = id3v1Field(v1 + 3, 30);
    if (texts.artist.empty())
        texts.artist = id3v1Field(v1 + 33, 30);
    if (texts.album.empty())
        texts.album = id3v1Field(v1 + 63, 30);
}

// The title, artist and album frames of the tag, each the first of its kind
// (as in TagLib), readable or not.
void readId3v2Texts(int fd, const id3v2::TagHeader& tag, TagTexts& texts)
{
    const bool v22 = tag.version == 2;
    struct Wanted {
        const char* id;
        std::string* text;
    } wanted[] = {{v22 ? "TT2" : "TIT2", &texts.title},
                  {v22 ? "TP1" : "TPE1", &texts.artist},
                  {v22 ? "TAL" : "TALB", &texts.album}};
    const id3v2::FrameList list = id3v2::listFrames(fd, tag);
    for (Wanted& w : wanted) {
        for (const id3v2::Frame& frame : list.frames) {
            if (frame.id != w.id)
                continue;
            if (frame.readable)
                *w.text = id3v2TextFrame(id3v2::readFrameData(fd, frame, TEXT_FRAME_BYTES));
            break;
        }
    }
}

}  // namespace

std::string id3v2TextFrame(std::string_view data)
{
    if (data.empty())
        return {};
    const auto encoding = static_cast<unsigned char>(data[0]);
    data.remove_prefix(1);
    const bool wide = encoding == 1 || encoding == 2;
    std::string text;
    const std::size_t step = wide ? 2 : 1;
    // Values end at a NUL (two NUL bytes at an even place in UTF-16).
    for (std::size_t i = 0, start = 0;; i += step) {
        const bool end = i >= data.size();
        const bool separator = !end && data[i] == 0 && (!wide || (i + 1 < data.size() && data[i + 1] == 0));
        if (!end && !separator)
            continue;
        std::string value;
        appendValue(value, encoding, data.substr(start, std::min(i, data.size()) - start));
        if (!value.empty()) {
            if (!text.empty())
                text += ' ';
            text += value;
        }
        if (end || text.size() > 4 * TAG_TEXT_CHARACTERS)
            break;  // the last value, or more than is kept
        start = i + step;
    }
    return tagTextLine(std::move(text), TAG_TEXT_CHARACTERS);
}

std::uint64_t apeTagSize(int fd, std::uint64_t fileSize)
{
    // Its footer ends the file, or stands before an ID3v1 tag.
    for (const std::uint64_t after : {std::uint64_t(0), std::uint64_t(128)}) {
        unsigned char footer[32];
        if (fileSize < after + sizeof footer ||
            !id3v2::readAt(fd, fileSize - after - sizeof footer, footer, sizeof footer))
            continue;
        if (std::string_view(reinterpret_cast<const char*>(footer), 8) != "APETAGEX")
            continue;
        auto little = [&](int at) {
            return std::uint32_t(footer[at]) | std::uint32_t(footer[at + 1]) << 8 |
                   std::uint32_t(footer[at + 2]) << 16 | std::uint32_t(footer[at + 3]) << 24;
        };
        const bool header = (little(20) & 0x80000000u) != 0;
        return std::uint64_t(little(12)) + (header ? 32 : 0);
    }
    return 0;
}

TagTexts readBoundedTags(int fd, const id3v2::TagHeader* tag, std::uint64_t fileSize)
{
    TagTexts texts;
    if (tag)
        readId3v2Texts(fd, *tag, texts);
    fillFromId3v1(fd, fileSize, tag ? tag->totalSize() : 0, texts);
    return texts;
}
