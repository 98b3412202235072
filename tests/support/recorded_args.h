// Reading back what a recording fake player wrote: its arguments, each
// ended by a NUL byte (printf '%s\0' "$@").
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> splitNul(const std::string& bytes)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : bytes) {
        if (c == '\0') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return parts;
}
