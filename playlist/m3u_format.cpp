/*
 * Reads M3U list text into entries and writes a list back as extended M3U. readM3u takes lines one
 * at a time from a ChunkedLines source. It remembers the seconds and title of the latest #EXTINF
 * line and hands them, with the next location line, to an EntryTaker, which decides when reading
 * stops. The string_view overload wraps whole text in a ChunkedLines and reads it with a default
 * control. writeM3u emits a header line, then an #EXTINF line and a location for each entry.
 */
#include "playlist/m3u_format.h"

#include <charconv>

namespace {

constexpr std::string_view EXTINF = "#EXTINF:";

// "#EXTINF:<seconds>[ attributes],<title>": the seconds and the title.
void readExtinf(std::string_view line, int& seconds, std::string& title)
{
    std::string_view rest = line.substr(EXTINF.size());
    const size_t comma = rest.find(',');
    const std::string_view length = trimBlanks(rest.substr(0, comma));
    int value = -1;
    // from_chars parses a leading number and stops at the first other character, so "#EXTINF:123
    // tvg-id=x,Song" gives 123. A negative, non-numeric or overflowing length gives -1.
    const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), value);
    seconds = (error == std::errc() && value >= 0) ? value : -1;
    (void)end;
    title = comma == std::string_view::npos ? std::string() : titleAsSongName(rest.substr(comma + 1));
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps to the text's length, so a text shorter than the prefix compares unequal
    // rather than throwing.
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

ListedEntries readM3u(ChunkedLines& lines, const ListPlace& place, bool latin1Fallback,
                      const ListReadControl& control)
{
    ListedEntries listed;
    EntryTaker taker(control, listed);
    int seconds = -1;
    std::string title;
    bool first = true;
    std::string converted;
    std::string_view line;
    for (bool cut = false; !taker.stop() && lines.next(line, cut);) {
        if (first) {
            line = withoutByteOrderMark(line);
            first = false;
        }
        // Each line on its own: one that is not UTF-8 is Latin-1 in an .m3u.
        if (latin1Fallback && !isValidUtf8(line)) {
            // converted owns the bytes that line now views, so it must live until the next line is
            // read.
            converted = latin1ToUtf8(line);
            line = converted;
        }
        if (trimBlanks(line).empty())
            continue;
        // front() is safe here because a line that is non-empty after trimming is itself
        // non-empty.
        if (line.front() == '#') {
            if (startsWith(line, EXTINF))
                readExtinf(line, seconds, title);  // a cut line's title is cut anyway
            continue;  // #EXTM3U and any other comment or directive
        }
        if (cut) {
            ++listed.skippedLines;  // longer than any location a playlist keeps
        } else if (auto path = entryPathOf(line, place, listed.refusedUrls)) {
            taker.offer({std::move(*path), std::move(title), seconds});
        }
        // Reset after every location line, whether it was taken, cut or refused, so an #EXTINF
        // applies only to the line right after it. title was moved from, so it has to be assigned
        // again.
        seconds = -1;
        title = std::string();
    }
    // restNotRead is recorded only when reading stopped because the taker was full.
    if (taker.full() && !listed.cancelled)
        listed.restNotRead = lines.moreFollows();
    return listed;
}

ListedEntries readM3u(std::string_view bytes, const ListPlace& place, bool latin1Fallback)
{
    ChunkedLines lines = ChunkedLines::ofText(bytes);
    return readM3u(lines, place, latin1Fallback, {});
}

std::string writeM3u(const std::vector<ListedEntry>& entries, const std::string& folder)
{
    std::string text = "#EXTM3U\n";
    for (const ListedEntry& entry : entries) {
        const std::string shown = titleWithCreator(entry);
        const std::string title = isValidUtf8(shown) ? titleAsSongName(shown) : std::string();
        text += std::string(EXTINF) + std::to_string(entry.seconds < 0 ? -1 : entry.seconds) + "," +
                title + "\n";
        text += writtenLocation(entry.path, folder) + "\n";
    }
    return text;
}
