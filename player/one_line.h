// Text from outside (a player's error output, a file's tags) shown on one
// line of a list item, the status line or a database pair: a tab, a line
// break or a terminal's escape sequence would split or garble it.
#pragma once

#include <cstddef>
#include <string>

// The text with every control character (below 0x20, and DEL) made a space.
inline std::string withControlsAsSpaces(std::string text)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return text;
}

// UTF-8 text cut after its first maxCharacters characters.
inline std::string cutToCharacters(std::string text, std::size_t maxCharacters)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;  // inside a character
        if (characters++ == maxCharacters) {
            text.resize(i);
            break;
        }
    }
    return text;
}

// A tag's text as one clean line: at most maxCharacters characters, control
// characters made spaces, its ends trimmed.
inline std::string tagTextLine(std::string text, std::size_t maxCharacters)
{
    const std::string s = withControlsAsSpaces(cutToCharacters(std::move(text), maxCharacters));
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}
