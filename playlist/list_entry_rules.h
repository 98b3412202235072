// What the M3U, PLS and XSPF readers and writers share: the entries a list
// names, and the rules that turn a written location into a full path and a
// full path into a written location. No window system here.
#pragma once

#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One entry as a playlist file names it.
struct ListedEntry {
    std::string path;   // the full path (or as written, when relative to nothing)
    std::string title;  // the title the file gives it, or empty
    int seconds = -1;   // the length the file gives it; -1 when unknown
    // The artist, written apart where the format has a place for it (XSPF's
    // creator) and before the title ("artist - title") where it has not.
    // The readers leave it empty: a list's titles are names to show.
    std::string creator{};

    bool operator==(const ListedEntry&) const = default;
};

struct ListedEntries {
    std::vector<ListedEntry> entries;  // in playing order
    int refusedUrls = 0;               // locations with a scheme other than a local file:
    int skippedLines = 0;              // lines too long to be read whole
    std::string error;                 // why the file could not be read; empty when it could
    bool restNotRead = false;          // reading stopped at the room it was given, before the end
    bool cancelled = false;            // reading stopped when asked to
};

// What a reading may take and how it is stopped: it ends once `room`
// entries took a slot, so a list's size never sets the work or the memory
// of reading it. takesSlot, when given, says whether the playlist can keep
// an entry (and notes why not); an entry refused so takes no slot and is
// not kept. Reading also ends soon after stopAsked() holds (it is asked
// once a line or an entry, from the reading thread); progress counts
// the entries kept so far, for a view on another thread.
struct ListReadControl {
    int room = INT_MAX;
    std::function<bool(const ListedEntry&)> takesSlot;
    std::function<bool()> stopAsked;
    std::atomic<int>* progress = nullptr;
};

// Keeps the entries a reader offers as the control says.
class EntryTaker {
public:
    EntryTaker(const ListReadControl& control, ListedEntries& listed);
    // Keeps the entry when it takes a slot.
    void offer(ListedEntry&& entry);
    // Whether the entry would take a slot (and notes its refusal when not).
    bool accepts(const ListedEntry& entry) const;
    // The same for an entry known by its path only.
    bool acceptsPath(const std::string& path) const;
    // Counts an entry kept elsewhere (a reader that orders them later).
    void count();
    bool full() const { return taken_ >= control_.room; }
    // Whether reading must end now: the room is used up or a stop was asked
    // (noted in the entries then).
    bool stop();

private:
    const ListReadControl& control_;
    ListedEntries& listed_;
    int taken_ = 0;
};

// Where a list's relative locations lead, and how a reader asks whether a
// path as written names a file (so that a backslash is taken as a separator
// only when it does not).
struct ListPlace {
    std::string folder;  // the list's own folder, without a trailing "/"
    std::function<bool(const std::string&)> exists;
};

// The folder of a list file's path, without a trailing "/" ("/" for a list
// in the root, "." for a bare name).
std::string listFolder(std::string_view listPath);

// A place for a list on disk: its folder, and the file system answering.
ListPlace placeOnDisk(std::string_view listPath);

char asciiLower(char c);
std::string_view trimBlanks(std::string_view text);
std::string_view withoutByteOrderMark(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);
std::string latin1ToUtf8(std::string_view bytes);
// The text cut to at most `limit` bytes, never in the middle of a UTF-8
// sequence.
void cutAtCharacter(std::string& text, size_t limit);

// The lines of a text with CR LF, LF or CR line ends, cut one at a time as
// they are read (a list is read once, front to back).
class LineCutter {
public:
    explicit LineCutter(std::string_view text);
    // The next line, without its end; false after the last one.
    bool next(std::string_view& line);

private:
    std::string_view rest_;
    const char* nextCr_;  // the first CR at or after rest_'s start, else its end
};

// The lines of a file or text read in chunks, holding at most one chunk:
// lines end at LF, CR or CR LF as LineCutter's do. A line longer than
// LIST_LINE_LIMIT, longer than any location a playlist can keep, comes
// cut to its first LIST_LINE_LIMIT bytes with `cut` set, and the rest of
// it is read past, never held whole.
inline constexpr std::size_t LIST_CHUNK_SIZE = 64 * 1024;
inline constexpr std::size_t LIST_LINE_LIMIT = 32 * 1024;

class ChunkedLines {
public:
    // Fills the buffer given with up to `size` bytes; 0 at the end, < 0
    // on a read error.
    using Source = std::function<long(char* into, std::size_t size)>;
    explicit ChunkedLines(Source source);
    // A file's lines, from where its descriptor stands; once stopAsked()
    // holds, the file reads as ended (a single endless line is read past in
    // chunks, and ends there too).
    static ChunkedLines ofFile(int fd, std::function<bool()> stopAsked = {});
    // A text's lines (the text must outlive the reader).
    static ChunkedLines ofText(std::string_view text);

    // The next line, valid until the next call; false after the last.
    bool next(std::string_view& line, bool& cut);
    // Whether a line that holds more than blanks follows; looks at a few
    // lines at most, a long run of blank lines counting as more.
    bool moreFollows();
    bool failed() const { return failed_; }

private:
    bool fill();  // moves the unread bytes to the front and reads more

    Source source_;
    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool sourceEnded_ = false;
    bool failed_ = false;
    bool skipLf_ = false;    // a CR ended the last line at the buffer's end: a LF next belongs to it
    bool skipping_ = false;  // inside the rest of a cut line
};

// Whether the text starts with a URI scheme followed by "://" or is a
// "file:" URI.
bool hasUriScheme(std::string_view text);

// The full path a location names, or nothing when it is a URI of another
// scheme than a local file (refusedUrls counts it). A file: URI is
// percent-decoded; a relative path is taken from the list's folder; a "\"
// in a path whose file does not exist as written is taken as "/".
std::optional<std::string> entryPathOf(std::string_view location, const ListPlace& place,
                                       int& refusedUrls);

// A title as a song name can hold it: line breaks, Ctrl-Z and NUL become
// spaces and it is cut, on a character boundary, to the length of an entry
// text.
std::string titleAsSongName(std::string_view title);

// The title an M3U or PLS line gives the entry: "creator - title" when it has
// both, else its title.
std::string titleWithCreator(const ListedEntry& entry);

// How a path is written into a list in `folder`: relative when the file lies
// inside that folder, absolute otherwise. A relative path that a reader
// would take for a comment, a URI or a blank line starts with "./".
std::string writtenPath(const std::string& path, const std::string& folder);

// How an M3U or PLS list names a path: as writtenPath() gives it when the
// path is UTF-8, else as a file: URL, which holds any bytes.
std::string writtenLocation(const std::string& path, const std::string& folder);
