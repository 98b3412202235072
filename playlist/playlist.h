// The playlist: up to 100 entries in playing order, each a file name, a song
// name and a directory, kept as three parallel tables.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

inline constexpr int PLAYLIST_CAPACITY = 100;

// The longest text an entry keeps whole: its full path must stay one line of
// a playlist file and its file name one line of the song database (a line of
// 255 characters reads back as two lines).
inline constexpr std::size_t MAX_ENTRY_TEXT = 254;

struct PlaylistEntry {
    std::string fileName;   // without its directory
    std::string songName;   // from the song database, or empty
    std::string directory;  // ends with "/" (or is empty)
    // Names this entry, and no other, for as long as it is in the list,
    // wherever Randomize or Remove move it; 0 for no entry.
    std::uint64_t id = 0;

    std::string fullPath() const { return directory + fileName; }
    // The text its list item shows: the song name, else the file name.
    const std::string& displayText() const { return songName.empty() ? fileName : songName; }
};

struct Playlist {
    std::array<std::string, PLAYLIST_CAPACITY> fileName;
    std::array<std::string, PLAYLIST_CAPACITY> songName;
    std::array<std::string, PLAYLIST_CAPACITY> directory;
    std::array<std::uint64_t, PLAYLIST_CAPACITY> entryId{};  // travels with its entry
    std::uint64_t nextEntryId = 1;  // never given twice in a run
    std::int32_t entryCount = 0;
    std::int32_t selectedIndex = -1;  // the entry last selected in the list; -1 for none

    PlaylistEntry entry(int index) const;
    const std::string& displayText(int index) const;
};

// The process-wide playlist. The main thread is its only writer and changes
// it under playlistLock(); the play-all worker reads it only through
// entrySnapshot(), so it always sees a whole, consistent entry.
extern Playlist playlist;
std::mutex& playlistLock();
// The entry at index, or nothing when no entry is there now.
std::optional<PlaylistEntry> entrySnapshot(int index);
std::int32_t entryCountSnapshot();
// The entry with this id and where it is now, or nothing when it has left
// the list.
struct PlacedEntry {
    int index = -1;
    PlaylistEntry entry;
};
std::optional<PlacedEntry> entrySnapshotById(std::uint64_t id);
// The ids of every entry, in list order.
std::vector<std::uint64_t> entryIdsSnapshot();

enum class AddResult {
    Added,
    PlaylistFull,    // the 100 slots are taken
    TextTooLong,     // path or file name longer than MAX_ENTRY_TEXT
    UnkeepableText,  // a line feed, carriage return, Ctrl-Z or NUL in a name
};

// Whether an entry with these texts can be kept whole (capacity aside).
AddResult checkEntryTexts(const std::string& fileName, const std::string& directory);

// Whether the list can take an entry with these texts now: its texts, then
// its capacity.
AddResult checkEntryFits(const Playlist& list, const std::string& fileName,
                         const std::string& directory);

// ---- Table operations, apart from the list box --------------------------------

AddResult appendToTables(Playlist& list, const std::string& fileName, const std::string& songName,
                         const std::string& directory);
void swapInTables(Playlist& list, int a, int b);
// Moves every entry behind index down by one; false when index names no entry.
bool removeFromTables(Playlist& list, int index);

// The pseudo-random generator used by Randomize: linear congruential,
// state = state * 22695477 + 1 (mod 2^32), each draw (state >> 16) & 0x7FFF.
class RandomGenerator {
public:
    explicit RandomGenerator(std::uint32_t seed) : state_(seed) {}
    int draw()
    {
        state_ = state_ * 22695477u + 1u;
        return int((state_ >> 16) & 0x7FFF);
    }

private:
    std::uint32_t state_;
};

// The count random transpositions (a drawn first, then b) of Randomize.
std::vector<std::pair<int, int>> randomTranspositions(int count, std::uint32_t seed);
