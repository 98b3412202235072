// What every text a tag reader gives must be, whatever bytes it read.
#pragma once

#include "facts/tag_module.h"

#include <string>

namespace fuzz {

// Well-formed UTF-8 without control characters, at most
// TAG_TEXT_CHARACTERS characters, its ends trimmed.
inline bool keepableTagText(const std::string& text)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x20 || b == 0x7F)
            return false;
        const std::size_t length = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3
                                            : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return characters <= TAG_TEXT_CHARACTERS && (text.empty() || (text.front() != ' ' && text.back() != ' '));
}

inline bool keepableTagTexts(const TagTexts& texts)
{
    return keepableTagText(texts.title) && keepableTagText(texts.artist) && keepableTagText(texts.album);
}

}  // namespace fuzz
