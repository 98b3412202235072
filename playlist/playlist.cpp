/*
 * Holds the process-wide playlist as four parallel fixed tables and offers lock-guarded snapshot
 * readers for other threads. It also has unlocked operations on any Playlist that the caller must
 * guard. An append checks the entry's texts and then the capacity, fills slot entryCount in every
 * table and gives the entry a fresh id from nextEntryId. Swap and remove move all four tables
 * together, so an id stays with its texts. randomTranspositions yields the index pairs that
 * Randomize swaps.
 */
#include "playlist/playlist.h"

#include <string_view>

Playlist playlist;

std::mutex& playlistLock()
{
    // A function-local static is built once, on first use, and its construction is thread-safe.
    static std::mutex lock;
    return lock;
}

PlaylistEntry Playlist::entry(int index) const
{
    // There is no bounds check here; entrySnapshot checks the index under the lock before calling.
    return PlaylistEntry{fileName[size_t(index)], songName[size_t(index)], directory[size_t(index)],
                         entryId[size_t(index)]};
}

const std::string& Playlist::displayText(int index) const
{
    const std::string& song = songName[size_t(index)];
    return song.empty() ? fileName[size_t(index)] : song;
}

std::optional<PlaylistEntry> entrySnapshot(int index)
{
    std::lock_guard guard(playlistLock());
    // The check and the copy both run under the lock, so the entry cannot be removed between them.
    if (index < 0 || index >= playlist.entryCount)
        return std::nullopt;
    return playlist.entry(index);
}

std::int32_t entryCountSnapshot()
{
    std::lock_guard guard(playlistLock());
    return playlist.entryCount;
}

std::optional<PlacedEntry> entrySnapshotById(std::uint64_t id)
{
    std::lock_guard guard(playlistLock());
    for (int i = 0; i < playlist.entryCount; ++i)
        if (playlist.entryId[size_t(i)] == id)
            return PlacedEntry{i, playlist.entry(i)};
    return std::nullopt;
}

std::vector<std::uint64_t> entryIdsSnapshot()
{
    std::lock_guard guard(playlistLock());
    // Only the first entryCount ids are returned. Slots past the end can still hold copies left
    // there by removeFromTables.
    return {playlist.entryId.begin(), playlist.entryId.begin() + playlist.entryCount};
}

AddResult checkEntryTexts(const std::string& fileName, const std::string& directory)
{
    for (const std::string* text : {&fileName, &directory})
        if (text->find_first_of(std::string_view("\n\r\x1a\0", 4)) != std::string::npos)
            return AddResult::UnkeepableText;
    // The sum is the full path. A 200-character directory with a 60-character name gives 260,
    // which is more than 254, so the result is TextTooLong even though each part fits.
    if (fileName.size() > MAX_ENTRY_TEXT || directory.size() + fileName.size() > MAX_ENTRY_TEXT)
        return AddResult::TextTooLong;
    return AddResult::Added;
}

AddResult checkEntryFits(const Playlist& list, const std::string& fileName,
                         const std::string& directory)
{
    if (AddResult check = checkEntryTexts(fileName, directory); check != AddResult::Added)
        return check;
    return list.entryCount >= PLAYLIST_CAPACITY ? AddResult::PlaylistFull : AddResult::Added;
}

AddResult appendToTables(Playlist& list, const std::string& fileName, const std::string& songName,
                         const std::string& directory)
{
    if (AddResult check = checkEntryFits(list, fileName, directory); check != AddResult::Added)
        return check;
    const size_t n = size_t(list.entryCount);
    list.fileName[n] = fileName;
    list.songName[n] = songName;
    list.directory[n] = directory;
    // Post-increment starts ids at 1, so 0 never names an entry.
    list.entryId[n] = list.nextEntryId++;
    list.entryCount = std::int32_t(n + 1);
    return AddResult::Added;
}

void swapInTables(Playlist& list, int a, int b)
{
    std::swap(list.songName[size_t(a)], list.songName[size_t(b)]);
    std::swap(list.fileName[size_t(a)], list.fileName[size_t(b)]);
    std::swap(list.directory[size_t(a)], list.directory[size_t(b)]);
    std::swap(list.entryId[size_t(a)], list.entryId[size_t(b)]);
}

bool removeFromTables(Playlist& list, int index)
{
    if (index < 0 || index >= list.entryCount)
        return false;
    // Removing index 1 of 4 copies 2 to 1 and 3 to 2, and the count becomes 3. Slot 3 keeps stale
    // copies, but readers never go past entryCount.
    for (int i = index + 1; i < list.entryCount; ++i) {
        list.songName[size_t(i - 1)] = list.songName[size_t(i)];
        list.fileName[size_t(i - 1)] = list.fileName[size_t(i)];
        list.directory[size_t(i - 1)] = list.directory[size_t(i)];
        list.entryId[size_t(i - 1)] = list.entryId[size_t(i)];
    }
    --list.entryCount;
    return true;
}

std::vector<std::pair<int, int>> randomTranspositions(int count, std::uint32_t seed)
{
    std::vector<std::pair<int, int>> swaps;
    RandomGenerator random(seed);
    for (int i = 0; i < count; ++i) {
        // a and b are drawn separately and may be equal. With seed 0 the draws are 0 and then 346,
        // so for a count of 10 the first pair is (0, 6).
        const int a = random.draw() % count;
        const int b = random.draw() % count;
        swaps.emplace_back(a, b);
    }
    return swaps;
}
