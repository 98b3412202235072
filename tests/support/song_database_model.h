// A small model of what the song-name database means, written apart from the
// program's reader: lines in pieces of at most 255 characters, CR dropped,
// nothing from a Ctrl-Z on, pieces paired as key and song, the last pair of
// a key winning and a key without a song line having an empty song name.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace model {

inline std::vector<std::string> databasePieces(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\x1A'));
    std::vector<std::string> pieces;
    std::string piece;
    bool open = false;
    for (char c : bytes) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            pieces.push_back(piece);
            piece.clear();
            open = false;
            continue;
        }
        piece.push_back(c);
        open = true;
        if (piece.size() == 255) {
            pieces.push_back(piece);
            piece.clear();
            open = false;
        }
    }
    if (open)
        pieces.push_back(piece);
    return pieces;
}

// Every key the file holds with the song name a lookup gives for it.
inline std::map<std::string, std::string> databaseLookups(std::string_view bytes)
{
    const std::vector<std::string> pieces = databasePieces(bytes);
    std::map<std::string, std::string> lookups;
    for (std::size_t i = 0; i < pieces.size(); i += 2)
        lookups[pieces[i]] = i + 1 < pieces.size() ? pieces[i + 1] : std::string();
    return lookups;
}

inline std::string lookupIn(const std::map<std::string, std::string>& lookups, const std::string& key)
{
    const auto it = lookups.find(key);
    return it == lookups.end() ? std::string() : it->second;
}

// The keys whose lookup differs between the two files, apart from `except`.
inline std::vector<std::string> changedLookups(std::string_view before, std::string_view after,
                                               const std::string& except)
{
    const auto a = databaseLookups(before);
    const auto b = databaseLookups(after);
    std::vector<std::string> changed;
    auto check = [&](const std::string& key) {
        if (key != except && lookupIn(a, key) != lookupIn(b, key))
            changed.push_back(key);
    };
    for (const auto& [key, song] : a)
        check(key);
    for (const auto& [key, song] : b)
        if (!a.count(key))
            check(key);
    return changed;
}

}  // namespace model
