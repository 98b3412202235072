// Text from outside (a player's error output, a file's tags) shown on one
// line of a list item, the status line or a database pair: a tab, a line
// break or a terminal's escape sequence would split or garble it.
#pragma once

#include <string>

// The text with every control character (below 0x20, and DEL) made a space.
inline std::string withControlsAsSpaces(std::string text)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return text;
}
