#include "playlist/pls_format.h"

#include <charconv>
#include <map>

namespace {

struct NumberedEntry {
    std::optional<std::string> location;
    std::string title;
    int seconds = -1;
};

// "file12" with the prefix "file": 12. Nothing for another key.
std::optional<long> keyNumber(std::string_view key, std::string_view prefix)
{
    if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    const std::string_view digits = key.substr(prefix.size());
    long number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.front() == '-')
        return std::nullopt;
    return number;
}

}  // namespace

ListedEntries readPls(std::string_view bytes, const ListPlace& place)
{
    std::map<long, NumberedEntry> numbered;
    LineCutter lines(withoutByteOrderMark(bytes));
    for (std::string_view line; lines.next(line);) {
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;  // [playlist], blank lines, anything else
        std::string key(trimBlanks(line.substr(0, equals)));
        for (char& c : key)
            c = asciiLower(c);
        const std::string_view value = line.substr(equals + 1);
        if (auto n = keyNumber(key, "file")) {
            numbered[*n].location = std::string(value);
        } else if (auto n = keyNumber(key, "title")) {
            numbered[*n].title = titleAsSongName(value);
        } else if (auto n = keyNumber(key, "length")) {
            const std::string_view length = trimBlanks(value);
            int seconds = -1;
            std::from_chars(length.data(), length.data() + length.size(), seconds);
            numbered[*n].seconds = seconds < 0 ? -1 : seconds;
        }
    }
    ListedEntries listed;
    for (auto& [number, entry] : numbered) {
        if (!entry.location || trimBlanks(*entry.location).empty())
            continue;
        if (auto path = entryPathOf(*entry.location, place, listed.refusedUrls))
            listed.entries.push_back({std::move(*path), std::move(entry.title), entry.seconds});
    }
    return listed;
}

std::string writePls(const std::vector<ListedEntry>& entries, const std::string& folder)
{
    std::string text = "[playlist]\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        const ListedEntry& entry = entries[i];
        const std::string n = std::to_string(i + 1);
        text += "File" + n + "=" + writtenLocation(entry.path, folder) + "\n";
        const std::string shown = titleWithCreator(entry);
        if (isValidUtf8(shown) && !shown.empty())
            text += "Title" + n + "=" + titleAsSongName(shown) + "\n";
        text += "Length" + n + "=" + std::to_string(entry.seconds < 0 ? -1 : entry.seconds) + "\n";
    }
    text += "NumberOfEntries=" + std::to_string(entries.size()) + "\nVersion=2\n";
    return text;
}
