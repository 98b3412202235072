#include "playlist/pls_format.h"

#include <charconv>
#include <map>

namespace {

struct NumberedEntry {
    std::optional<std::string> path;  // the file it names, once a FileN line was taken
    std::string title;
    int seconds = -1;
};

// Numbers whose TitleN or LengthN came before their FileN are kept up to
// this many, so lines with no file never make the reader hold more.
constexpr std::size_t MAX_NUMBERS_WITHOUT_FILE = 256;
// Once the room is used up, the lines read on for the titles and lengths
// of the entries kept (some lists write every FileN first).
constexpr int LINES_AFTER_THE_ROOM = 512;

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

// The entries are kept in the order of their numbers, which need not be the
// order of the lines: reading stops at the first FileN of a new number once
// the room is used up, so the entries kept are the first ones the file
// names, put in the order of their numbers.
ListedEntries readPls(ChunkedLines& lines, const ListPlace& place, const ListReadControl& control)
{
    ListedEntries listed;
    EntryTaker taker(control, listed);
    std::map<long, NumberedEntry> numbered;
    std::size_t withoutFile = 0;
    int linesAfterRoom = 0;
    std::string_view line;
    bool first = true;
    for (bool cut = false; lines.next(line, cut);) {
        if (first) {
            line = withoutByteOrderMark(line);
            first = false;
        }
        if (taker.stop() && (listed.cancelled || ++linesAfterRoom > LINES_AFTER_THE_ROOM)) {
            listed.restNotRead = !listed.cancelled;
            break;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;  // [playlist], blank lines, anything else
        std::string key(trimBlanks(line.substr(0, equals)));
        for (char& c : key)
            c = asciiLower(c);
        const std::string_view value = line.substr(equals + 1);
        const auto fileNumber = keyNumber(key, "file");
        const auto titleNumber = fileNumber ? std::nullopt : keyNumber(key, "title");
        const auto lengthNumber = fileNumber || titleNumber ? std::nullopt : keyNumber(key, "length");
        const std::optional<long> number = fileNumber ? fileNumber : titleNumber ? titleNumber : lengthNumber;
        if (!number)
            continue;
        auto at = numbered.find(*number);
        const bool known = at != numbered.end();
        if (fileNumber && (!known || !at->second.path) && taker.full()) {
            listed.restNotRead = true;  // an entry beyond the room
            break;
        }
        if (!known) {
            if (!fileNumber) {
                if (withoutFile >= MAX_NUMBERS_WITHOUT_FILE)
                    continue;
                ++withoutFile;
            }
            at = numbered.emplace(*number, NumberedEntry{}).first;
        }
        NumberedEntry& entry = at->second;
        if (titleNumber) {
            entry.title = titleAsSongName(value);
        } else if (lengthNumber) {
            const std::string_view length = trimBlanks(value);
            int seconds = -1;
            std::from_chars(length.data(), length.data() + length.size(), seconds);
            entry.seconds = seconds < 0 ? -1 : seconds;
        } else {
            std::optional<std::string> path;
            if (cut)
                ++listed.skippedLines;  // longer than any location a playlist keeps
            else if (!trimBlanks(value).empty())
                path = entryPathOf(value, place, listed.refusedUrls);
            const bool keeps = path && taker.acceptsPath(*path);
            if (keeps && entry.path) {
                entry.path = std::move(*path);  // a later FileN for a number kept counts
            } else if (keeps) {
                entry.path = std::move(*path);
                taker.count();
                if (known)
                    --withoutFile;
            } else if (!known) {
                numbered.erase(at);
            }
        }
    }
    if (lines.failed())
        listed.restNotRead = false;
    for (auto& [number, entry] : numbered)
        if (entry.path)
            listed.entries.push_back({std::move(*entry.path), std::move(entry.title), entry.seconds});
    return listed;
}

ListedEntries readPls(std::string_view bytes, const ListPlace& place)
{
    ChunkedLines lines = ChunkedLines::ofText(bytes);
    return readPls(lines, place, {});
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
