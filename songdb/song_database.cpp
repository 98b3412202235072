#include "songdb/song_database.h"

#include "platform/crt/text_stream.h"
#include "platform/doscalls.h"

#include <memory>
#include <string_view>

namespace {

constexpr const char* kDatabaseFile = "quaverly.db";
constexpr const char* kRewriteFile = "database.tmp";

// Every line of the database is read with this limit, so a line of more than
// kLineLimit - 2 characters would come back in pieces.
constexpr int kLineLimit = 256;
constexpr std::size_t kLongestLine = kLineLimit - 2;

// Whether the text comes back unchanged as one line when written as a line:
// the reader ends a line at LF, drops CR, stops the file at Ctrl-Z, and
// splits lines longer than kLongestLine.
bool isStorableLine(std::string_view text)
{
    return text.size() <= kLongestLine &&
           text.find_first_of(std::string_view("\n\r\x1A", 3)) == std::string_view::npos;
}

// Reads one pair. False when the end of the file comes before the key line.
// A key with no song line after it gets an empty song line.
bool readPair(crt::TextStream& db, std::string& key, std::string& song)
{
    if (!db.readLine(key, kLineLimit))
        return false;
    song.clear();
    db.readLine(song, kLineLimit);
    return true;
}

// Copies every pair of `db` to `out`, with `song` as the song line of each pair
// whose key is `name`, and appends the pair when there is none. A last line
// without a line end that stands where a key is expected is left out. False
// when a write failed.
bool writeUpdatedPairs(crt::TextStream& db, crt::TextStream& out, const std::string& name,
                       const std::string& song)
{
    std::string key;
    std::string songLine;
    std::string pair;
    bool found = false;
    while (!db.eof()) {
        if (!db.readLine(key, kLineLimit) || db.eof())
            break;
        songLine.clear();
        db.readLine(songLine, kLineLimit);
        const bool matches = key == name;
        found = found || matches;
        pair.assign(key).append(1, '\n').append(matches ? song : songLine).append(1, '\n');
        if (!out.write(pair))
            return false;
    }
    if (!found) {
        pair.assign(name).append(1, '\n').append(song).append(1, '\n');
        if (!out.write(pair))
            return false;
    }
    return true;
}

}  // namespace

std::string lookupSongName(const std::string& fileName)
{
    std::string result;
    auto db = crt::TextStream::open(kDatabaseFile, crt::OpenMode::Read);
    if (!db)
        return result;
    std::string key;
    std::string song;
    while (!db->eof() && readPair(*db, key, song)) {
        if (key == fileName)
            result = song;
    }
    db->close();
    return result;
}

int updateSongName(const std::string& fileName, const std::string& songName)
{
    if (!isStorableLine(fileName) || !isStorableLine(songName))
        return 0;
    auto db = crt::TextStream::open(kDatabaseFile, crt::OpenMode::ReadWrite);
    if (!db)
        return 0;
    auto out = crt::TextStream::open(kRewriteFile, crt::OpenMode::Write);
    if (!out)
        return 0;

    bool written = writeUpdatedPairs(*db, *out, fileName, songName);
    written = out->flushAndSync() && written;
    written = out->close() && written;
    db->close();

    if (!written || !crt::replaceFile(kRewriteFile, kDatabaseFile)) {
        DosDelete(kRewriteFile);
        return 0;
    }
    return 1;
}
