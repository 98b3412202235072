#include "player/display_text.h"

#include <QChar>

namespace {

// The explicit bidirectional formatting characters: LRE, RLE, PDF, LRO,
// RLO (U+202A to U+202E) and LRI, RLI, FSI, PDI (U+2066 to U+2069).
bool bidiControl(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool rightToLeft(char32_t c)
{
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
        return true;
    default:
        return false;
    }
}

// The length of the well-formed UTF-8 character at the start of text and
// the character, or 0 when the first byte starts none.
std::size_t nextCharacter(std::string_view text, char32_t& c)
{
    const auto b = static_cast<unsigned char>(text[0]);
    const std::size_t length = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3
                                         : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (length == 0 || length > text.size())
        return 0;
    c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (next & 0x3F);
    }
    return c > 0x10FFFF ? 0 : length;
}

}  // namespace

std::string shownOutsideText(std::string_view text, BidiGuard guard)
{
    std::string shown;
    shown.reserve(text.size());
    bool isolate = false;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t length = nextCharacter(text.substr(i), c);
        if (length == 0) {
            shown += text[i++];  // not UTF-8: shown as the view shows such bytes
            continue;
        }
        if (bidiControl(c)) {
            isolate = true;
        } else {
            isolate = isolate || (c >= 0x80 && rightToLeft(c));
            shown.append(text.substr(i, length));
        }
        i += length;
    }
    if (guard == BidiGuard::Isolated && isolate)
        return "\u2068" + shown + "\u2069";
    return shown;
}

std::string shownTagName(const TrackFacts& facts, BidiGuard guard)
{
    TrackFacts shown;
    shown.title = shownOutsideText(facts.title, guard);
    shown.artist = shownOutsideText(facts.artist, guard);
    return tagName(shown);
}
