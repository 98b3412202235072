#include "songdb/song_database.h"

#include "platform/crt/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace {

constexpr const char* kDatabaseFile = "quaverly.db";

// Every line of the database is read with this limit: a piece of
// kCutPiece characters ended at the limit, and the next read starts a new
// piece where it stopped, as at the start of a line.
constexpr int kLineLimit = 256;
constexpr std::size_t kCutPiece = kLineLimit - 1;
// The longest text stored that reads back as one line.
constexpr std::size_t kLongestLine = kLineLimit - 2;

constexpr char kCtrlZ = 0x1A;

// Whether the text comes back unchanged as one line when written as a line:
// the reader ends a line at LF, drops CR, stops the file at Ctrl-Z, and
// splits lines longer than kLongestLine; a NUL byte would cut the text
// wherever it is taken as a C string.
bool isStorableLine(std::string_view text)
{
    return text.size() <= kLongestLine &&
           text.find_first_of(std::string_view("\n\r\x1A\0", 4)) == std::string_view::npos;
}

// One pair as the lookup reads it, with where its pieces end in the file.
struct PairRead {
    std::string key;
    std::string song;
    bool hasSong = false;       // false: the file ended after the key
    std::uint64_t keyEnd = 0;   // offset just after the key piece
    std::uint64_t songEnd = 0;  // offset just after the song piece
};

// Reads the next pair; false when the file ends before a key. A key with no
// song line after it gets an empty song line.
bool readPair(crt::TextStream& db, PairRead& pair)
{
    if (db.eof() || !db.readLine(pair.key, kLineLimit))
        return false;
    pair.keyEnd = db.offset();
    pair.song.clear();
    pair.hasSong = db.readLine(pair.song, kLineLimit);
    pair.songEnd = db.offset();
    return true;
}

// Copies the database's raw bytes to the new file as the reader sees them:
// CR bytes dropped, each line feed written as CR LF, nothing from the first
// Ctrl-Z on. None of this changes what the reader takes from the bytes.
class NormalisedCopy {
public:
    NormalisedCopy(std::FILE* from, crt::TextStream& to)
        : from_(from), to_(to), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize))
    {
    }

    // Copies the bytes up to the offset.
    bool copyTo(std::uint64_t offset) { return advance(offset, true); }
    // Passes over the bytes up to the offset without copying them.
    bool skipTo(std::uint64_t offset) { return advance(offset, false); }
    bool copyRest() { return advance(UINT64_MAX, true); }

    // Whether the reader would start a new line here: nothing copied yet,
    // or the last byte copied ended a line.
    bool atLineStart() const { return lastCopied_ == '\n'; }

private:
    bool advance(std::uint64_t offset, bool copy)
    {
        while (position_ < offset && !stopped_) {
            const std::size_t want = std::size_t(std::min<std::uint64_t>(kBufferSize, offset - position_));
            const std::size_t n = std::fread(buffer_.get(), 1, want, from_);
            if (n == 0) {
                readFailed_ = std::ferror(from_) != 0;
                stopped_ = true;
                break;
            }
            position_ += n;
            std::string_view bytes(buffer_.get(), n);
            if (const auto z = bytes.find(kCtrlZ); z != std::string_view::npos) {
                bytes = bytes.substr(0, z);
                stopped_ = true;
            }
            if (copy && !write(bytes))
                return false;
        }
        return !readFailed_;
    }

    bool write(std::string_view bytes)
    {
        std::string& text = text_;
        text.clear();
        for (char c : bytes)
            if (c != '\r')
                text.push_back(c);
        if (text.empty())
            return true;
        lastCopied_ = text.back();
        return to_.write(text);
    }

    std::FILE* from_;
    crt::TextStream& to_;
    static constexpr std::size_t kBufferSize = 64 * 1024;
    std::unique_ptr<char[]> buffer_;
    std::string text_;
    std::uint64_t position_ = 0;
    bool stopped_ = false;     // the end of the file or a Ctrl-Z was reached
    bool readFailed_ = false;
    char lastCopied_ = '\n';   // as if a line had just ended
};

// Writes the database with `song` for `name`: the bytes of the old file
// through NormalisedCopy, except the song piece of each pair whose key is
// `name`, and the new pair at the end when there is none.
bool writeUpdatedDatabase(crt::TextStream& db, std::FILE* raw, crt::TextStream& out,
                          const std::string& name, const std::string& song)
{
    NormalisedCopy copy(raw, out);
    PairRead pair;
    bool found = false;
    bool lastPieceCut = false;  // the last piece read ended at the limit
    bool pairOpen = false;      // the file ended after a key
    while (readPair(db, pair)) {
        if (pair.key == name) {
            found = true;
            if (!copy.copyTo(pair.keyEnd))
                return false;
            if (!copy.atLineStart() && !out.write("\n"))  // the key was the file's last line
                return false;
            // A song piece cut at the limit leaves the rest of its line to
            // be read from where it stopped, exactly as before.
            if (!out.write(song + "\n") || !copy.skipTo(pair.songEnd))
                return false;
        }
        pairOpen = !pair.hasSong;
        lastPieceCut = (pair.hasSong ? pair.song : pair.key).size() == kCutPiece;
    }
    if (!copy.copyRest())
        return false;
    if (found)
        return true;

    // The new pair must start where the reader starts a new piece. After a
    // piece cut at the limit it does so right away; a last line without a
    // line end needs one.
    std::string tail;
    if (!copy.atLineStart() && !lastPieceCut)
        tail += '\n';
    // A key the file ended after keeps its empty song name.
    if (pairOpen)
        tail += '\n';
    tail += name + "\n" + song + "\n";
    return out.write(tail);
}

// Whether "quaverly.db" opens for reading and writing; errno otherwise.
bool databaseWritable()
{
    const int fd = ::open(kDatabaseFile, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

}  // namespace

SongNames lookupSongNames(const std::vector<std::string>& fileNames)
{
    SongNames names;
    for (const std::string& name : fileNames)
        names.emplace(name, std::string());
    auto db = crt::TextStream::open(kDatabaseFile, crt::OpenMode::Read);
    if (!db || names.empty())
        return names;
    PairRead pair;
    while (readPair(*db, pair)) {
        if (auto it = names.find(pair.key); it != names.end())
            it->second = pair.song;
    }
    return names;
}

std::string lookupSongName(const std::string& fileName)
{
    return std::move(lookupSongNames({fileName})[fileName]);
}

SongStoreResult storeInSongDatabase(const std::string& fileName, const std::string& songName)
{
    if (!isStorableLine(fileName) || !isStorableLine(songName))
        return {SongStoreOutcome::Unstorable, {}};
    errno = 0;
    if (!databaseWritable()) {
        if (errno == ENOENT)
            return {SongStoreOutcome::NoDatabase, {}};
        return {SongStoreOutcome::Failed, crt::errorText(errno)};
    }
    auto db = crt::TextStream::open(kDatabaseFile, crt::OpenMode::Read);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> raw(std::fopen(kDatabaseFile, "rbe"), &std::fclose);
    if (!db || !raw)
        return {SongStoreOutcome::Failed, crt::errorText(errno != 0 ? errno : EIO)};

    const int error = crt::replaceFileContents(kDatabaseFile, [&](crt::TextStream& out) {
        return writeUpdatedDatabase(*db, raw.get(), out, fileName, songName);
    });
    if (error != 0)
        return {SongStoreOutcome::Failed, crt::errorText(error)};
    return {SongStoreOutcome::Stored, {}};
}

int updateSongName(const std::string& fileName, const std::string& songName)
{
    return storeInSongDatabase(fileName, songName).outcome == SongStoreOutcome::Stored ? 1 : 0;
}
