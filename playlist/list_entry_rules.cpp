/*
 * Holds rules shared by playlist readers and writers. Byte-level text helpers trim blanks, check
 * UTF-8, convert Latin-1 and cut at a character boundary. A written location becomes a path
 * against the list's folder, and writing a path back produces bytes that read back the same.
 * LineCutter splits text already in memory. ChunkedLines pulls text from a file or string through
 * one fixed buffer and hands out lines of at most LIST_LINE_LIMIT bytes. EntryTaker applies the
 * caller's takesSlot, stop request and progress counter to each entry a reader offers.
 */
#include "playlist/list_entry_rules.h"

#include "platform/file_url.h"
#include "playlist/playlist.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A scheme must start with a letter, so "1a:" has none.
bool isSchemeCharacter(char c, bool first)
{
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first)
        return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Whether a relative path may have a "." or ".." step or an empty one
// ("a//b"): true for any step that starts with a dot, so that the common
// path is looked at with two fast searches only.
bool needsNormalizing(std::string_view relative)
{
    if (relative.empty() || relative.front() == '.' || relative.back() == '/')
        return true;
    // From slash to slash (memchr, as a byte loop here costs more than the
    // rest of reading the entry).
    const char* end = relative.data() + relative.size() - 1;  // a last "/" was looked at
    // Example: "a/b/.c" finds the slash before ".c" and returns true; "a/b.c" finds no slash
    // followed by a dot or slash and returns false.
    for (const char* at = relative.data(); at < end;) {
        const auto* slash = static_cast<const char*>(std::memchr(at, '/', size_t(end - at)));
        if (!slash)
            return false;
        if (slash[1] == '.' || slash[1] == '/')
            return true;
        at = slash + 1;
    }
    return false;
}

std::string resolvedPath(std::string_view written, const std::string& folder)
{
    if (!written.empty() && written.front() == '/')
        return std::string(written);  // absolute: byte for byte as written
    // lexically_normal folds ".", ".." and doubled slashes without touching the disk. For example,
    // folder "/m" with "../x/./y" gives "/x/y".
    if (needsNormalizing(written))
        return (std::filesystem::path(folder) / written).lexically_normal().string();
    // The common case, in one allocation.
    std::string path;
    path.reserve(folder.size() + 1 + written.size());
    path += folder;
    // No slash is added after the root, so "/" and "a" give "/a". Any other folder is expected
    // without a trailing slash, as listFolder returns it.
    if (folder != "/")
        path += '/';
    path += written;
    return path;
}

}  // namespace

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string_view withoutByteOrderMark(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return bytes;
}

bool isValidUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        size_t length;
        unsigned min;
        unsigned code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // The lead byte sets the length, the smallest code point that length may encode, and
            // the first payload bits. For example, 0xC3 0xA9 gives length 2 and code 0x03, then
            // (0x03<<6)|0x29 = 0xE9, which is at least 0x80.
            length = 2, min = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, min = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, code = c & 0x07;
        } else {
            // A continuation byte (10xxxxxx) or a byte from 0xF8 up cannot start a sequence.
            return false;
        }
        if (i + length > bytes.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and code points past Unicode.
        if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string text;
    // Each byte above 0x7F grows to two, so a quarter more is reserved as an estimate; a longer
    // result just reallocates.
    text.reserve(bytes.size() + bytes.size() / 4);
    for (char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        if (c < 0x80) {
            text += b;
        } else {
            // A Latin-1 byte equals its code point: 0xE9 gives 0xC0|(0xE9>>6) = 0xC3 and
            // 0x80|(0xE9&0x3F) = 0xA9.
            text += char(0xC0 | (c >> 6));
            text += char(0x80 | (c & 0x3F));
        }
    }
    return text;
}

void cutAtCharacter(std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return;
    size_t cut = limit;
    // From the byte just past the limit, the cut moves back over continuation bytes. With limit 2
    // and "a" 0xC3 0xA9, text[2] is a continuation byte, so the cut moves to 1 and only "a"
    // remains.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
}

namespace {

const char* firstCr(std::string_view text)
{
    // Returns the text's end when there is no CR, so callers compare pointers without a null case.
    const void* cr = std::memchr(text.data(), '\r', text.size());
    return cr ? static_cast<const char*>(cr) : text.data() + text.size();
}

}  // namespace

LineCutter::LineCutter(std::string_view text) : rest_(text), nextCr_(firstCr(text)) {}

bool LineCutter::next(std::string_view& line)
{
    if (rest_.empty())
        return false;
    const char* begin = rest_.data();
    const char* end = begin + rest_.size();
    // nextCr_ is kept across calls and searched again only once the rest has moved past it, so a
    // text without CR is scanned for one just once.
    if (nextCr_ < begin)
        nextCr_ = firstCr(rest_);
    // A line ends at the first LF or CR; a CR LF pair ends it once. Looked
    // for with memchr, as a byte loop costs more than the rest of the read.
    const void* lf = std::memchr(begin, '\n', size_t(nextCr_ - begin));
    const char* lineEnd = lf ? static_cast<const char*>(lf) : nextCr_;
    line = std::string_view(begin, size_t(lineEnd - begin));
    // A text that ends in a line end yields no empty last line; for "a\n", the call after "a"
    // returns false.
    if (lineEnd == end) {
        rest_ = {};
        return true;
    }
    // A CR followed by LF drops both bytes and a lone CR or LF drops one, so "a\r\nb" gives "a"
    // and then "b".
    const bool crLf = *lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n';
    rest_.remove_prefix(line.size() + (crLf ? 2 : 1));
    return true;
}

bool hasUriScheme(std::string_view text)
{
    // The scheme's characters up to the colon; anything else first means
    // there is no scheme (and the rest of the line is not looked at).
    size_t colon = 0;
    while (colon < text.size() && isSchemeCharacter(text[colon], colon == 0))
        ++colon;
    if (colon < 2 || colon >= text.size() || text[colon] != ':')
        return false;  // no scheme; one letter is a drive ("C:\...")
    // "file:" counts as a scheme with or without "//"; any other scheme needs "//" after the
    // colon, so "ab:c" is read as a path.
    const bool file = colon == 4 && asciiLower(text[0]) == 'f' && asciiLower(text[1]) == 'i' &&
                      asciiLower(text[2]) == 'l' && asciiLower(text[3]) == 'e';
    return file || text.substr(colon + 1, 2) == "//";
}

std::string listFolder(std::string_view listPath)
{
    const size_t slash = listPath.rfind('/');
    // A list path without a slash lies in the current folder; one directly under the root gets "/"
    // as its folder.
    if (slash == std::string_view::npos)
        return ".";
    if (slash == 0)
        return "/";
    return std::string(listPath.substr(0, slash));
}

ListPlace placeOnDisk(std::string_view listPath)
{
    return {listFolder(listPath), [](const std::string& path) {
                struct stat info {};
                return ::stat(path.c_str(), &info) == 0;
            }};
}

std::optional<std::string> entryPathOf(std::string_view location, const ListPlace& place,
                                       int& refusedUrls)
{
    // A location with a URI scheme goes only through the file-URL decoder; one it cannot decode is
    // counted in refusedUrls and yields no path.
    if (hasUriScheme(location)) {
        std::optional<std::string> path = fileurl::decode(location, fileurl::Mode::Lenient);
        if (!path)
            ++refusedUrls;
        return path;
    }
    const bool backslash = location.find('\\') != std::string_view::npos;
    if (!backslash && !location.empty() && location.front() == '/')
        return std::string(location);  // absolute: byte for byte as written
    std::string path = resolvedPath(location, place.folder);
    // The location is tried first with its backslashes as name bytes. Only when that path does not
    // exist, or the place cannot check, do backslashes become separators. For example, "sub\a.mp3"
    // in "/m" tries "/m/sub\a.mp3", then "/m/sub/a.mp3".
    if (backslash && !(place.exists && place.exists(path))) {
        std::string slashed(location);
        for (char& c : slashed)
            if (c == '\\')
                c = '/';
        path = resolvedPath(slashed, place.folder);
    }
    return path;
}

std::string titleAsSongName(std::string_view title)
{
    std::string name(title);
    // Looked for without a branch per byte (titles are read for every entry).
    bool unkeepable = false;
    for (char c : name)
        unkeepable |= (c == '\n') | (c == '\r') | (c == '\x1A') | (c == '\0');
    if (unkeepable)
        for (char& c : name)
            if (c == '\n' || c == '\r' || c == '\x1A' || c == '\0')
                c = ' ';
    // With those bytes turned into spaces, the name stays on one line and is cut to at most
    // MAX_ENTRY_TEXT bytes at a character boundary.
    cutAtCharacter(name, MAX_ENTRY_TEXT);
    return name;
}

std::string writtenPath(const std::string& path, const std::string& folder)
{
    const std::string inside = folder == "/" ? folder : folder + "/";
    // Only a path strictly inside the folder becomes relative. "/m" itself stays absolute, and so
    // does "/mx/a", which does not start with "/m/".
    if (path.size() <= inside.size() || path.compare(0, inside.size(), inside) != 0)
        return path;
    std::string relative = path.substr(inside.size());
    // "./" is put in front of a path that would read as a comment, a URL or a blank line, and the
    // reader's normalizing removes it again. For example, "#1.mp3" in "/m" is written "./#1.mp3"
    // and reads back as "/m/#1.mp3".
    if (relative.front() == '#' || hasUriScheme(relative) || trimBlanks(relative).empty())
        relative = "./" + relative;
    // Only when a reader comes back to exactly these bytes ("a/../b" or
    // "//" would not).
    return resolvedPath(relative, folder) == path ? relative : path;
}

std::string writtenLocation(const std::string& path, const std::string& folder)
{
    // A path that is not valid UTF-8 is written only as a file URL; a valid one is written
    // relative where writtenPath allows.
    return isValidUtf8(path) ? writtenPath(path, folder) : fileurl::encode(path);
}

std::string titleWithCreator(const ListedEntry& entry)
{
    if (entry.creator.empty() || entry.title.empty())
        return entry.title;
    return entry.creator + " - " + entry.title;
}

EntryTaker::EntryTaker(const ListReadControl& control, ListedEntries& listed)
    : control_(control), listed_(listed)
{
}

bool EntryTaker::accepts(const ListedEntry& entry) const
{
    // Without a takesSlot every entry is accepted.
    return !control_.takesSlot || control_.takesSlot(entry);
}

bool EntryTaker::acceptsPath(const std::string& path) const
{
    // The entry is made only for a takesSlot to look at.
    return !control_.takesSlot || control_.takesSlot({path, {}, -1});
}

void EntryTaker::count()
{
    ++taken_;
    if (control_.progress)
        control_.progress->store(taken_, std::memory_order_relaxed);
}

void EntryTaker::offer(ListedEntry&& entry)
{
    // An entry that full or takesSlot refuses is dropped without counting, so taken_ and progress
    // count kept entries only.
    if (full() || !accepts(entry))
        return;
    listed_.entries.push_back(std::move(entry));
    count();
}

bool EntryTaker::stop()
{
    // A stop request stays recorded in listed.cancelled, so later calls stop without asking again,
    // and the caller learns the read was cut short.
    if (control_.stopAsked && control_.stopAsked())
        listed_.cancelled = true;
    return listed_.cancelled || full();
}

namespace {

// The first LF or CR in [begin, end), or end.
const char* firstLineEnd(const char* begin, const char* end)
{
    // The CR search is bounded by the first LF. For "ab\r\n", the LF is found at 3 and then the CR
    // at 2, which is returned.
    const void* lf = std::memchr(begin, '\n', size_t(end - begin));
    const char* stop = lf ? static_cast<const char*>(lf) : end;
    const void* cr = std::memchr(begin, '\r', size_t(stop - begin));
    return cr ? static_cast<const char*>(cr) : stop;
}

}  // namespace

// Lines from next point into this one buffer and stay valid only until the next call moves or
// refills it.
ChunkedLines::ChunkedLines(Source source)
    : source_(std::move(source)), buffer_(new char[LIST_CHUNK_SIZE])
{
}

ChunkedLines ChunkedLines::ofFile(int fd, std::function<bool()> stopAsked)
{
    // A stop request reads as end of input, so fill records no failure.
    return ChunkedLines([fd, stopAsked = std::move(stopAsked)](char* into, std::size_t size) -> long {
        if (stopAsked && stopAsked())
            return 0;
        for (;;) {
            // A read interrupted by a signal is retried; any other error returns -1, which fill
            // records as a failure.
            const ssize_t n = ::read(fd, into, size);
            if (n >= 0 || errno != EINTR)
                return long(n);
        }
    });
}

ChunkedLines ChunkedLines::ofText(std::string_view text)
{
    // The lambda consumes its own copy of the view; the viewed text must outlive the ChunkedLines.
    return ChunkedLines([text](char* into, std::size_t size) mutable -> long {
        const std::size_t n = std::min(size, text.size());
        std::memcpy(into, text.data(), n);
        text.remove_prefix(n);
        return long(n);
    });
}

bool ChunkedLines::fill()
{
    if (sourceEnded_)
        return false;
    // Unread bytes move to the front before each read, so all the space after them is free for the
    // source.
    if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // A result of 0 means end of input and a negative one means an error. Either one ends the
    // source for good, and fill returns false from then on.
    const long n = source_(buffer_.get() + end_, LIST_CHUNK_SIZE - end_);
    if (n <= 0) {
        sourceEnded_ = true;
        failed_ = n < 0;
        return false;
    }
    end_ += std::size_t(n);
    return true;
}

bool ChunkedLines::next(std::string_view& line, bool& cut)
{
    for (;;) {
        const char* data = buffer_.get();
        // After a line ended by CR, one LF is dropped, even when it arrives only with the next
        // chunk. skipLf_ waits until a byte is there before it decides.
        if (skipLf_) {
            if (begin_ == end_ && !fill())
                return false;
            if (begin_ < end_) {
                if (data[begin_] == '\n')
                    ++begin_;
                skipLf_ = false;
            }
            continue;
        }
        // After a cut line, the rest of it up to its line end is thrown away chunk by chunk and
        // never returned.
        if (skipping_) {
            const char* lineEnd = firstLineEnd(data + begin_, data + end_);
            if (lineEnd == data + end_) {
                begin_ = end_;
                if (!fill())
                    return false;
                continue;
            }
            skipping_ = false;
            begin_ = std::size_t(lineEnd - data) + 1;
            skipLf_ = *lineEnd == '\r';
            continue;
        }
        // Looked for no further than a line may reach.
        const std::size_t window = std::min(end_ - begin_, LIST_LINE_LIMIT + 1);
        const char* lineEnd = firstLineEnd(data + begin_, data + begin_ + window);
        if (lineEnd < data + begin_ + window) {
            line = std::string_view(data + begin_, std::size_t(lineEnd - (data + begin_)));
            cut = false;
            begin_ = std::size_t(lineEnd - data) + 1;
            skipLf_ = *lineEnd == '\r';
            return true;
        }
        if (window > LIST_LINE_LIMIT) {
            line = std::string_view(data + begin_, LIST_LINE_LIMIT);
            cut = true;
            begin_ += LIST_LINE_LIMIT;
            skipping_ = true;
            return true;
        }
        // No line end in the bytes at hand: more are read. At the source's end, whatever is left
        // is the last line.
        if (!fill()) {
            if (begin_ == end_)
                return false;
            // The last line, without a line end.
            line = std::string_view(buffer_.get() + begin_, end_ - begin_);
            cut = false;
            begin_ = end_;
            return true;
        }
    }
}

bool ChunkedLines::moreFollows()
{
    // Reads up to four lines, consuming them, and passes over blank ones. A non-blank line means
    // more follows, and so do four blank lines in a row.
    constexpr int LOOK_AHEAD_LINES = 4;
    std::string_view line;
    bool cut = false;
    for (int i = 0; i < LOOK_AHEAD_LINES; ++i) {
        if (!next(line, cut))
            return false;
        if (!trimBlanks(line).empty())
            return true;
    }
    return true;
}
