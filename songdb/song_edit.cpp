/*
 * Moves an edited song name from the editor's field to where it is kept. The field's text passes
 * through SONG_SCRATCH_FILE, and songEditTargetAt copies an entry under playlistLock().
 * storeSongName then compares that copy with the slot before updating it. The lock is released
 * before storeInSongDatabase runs, so it is not held while the database file is scanned and
 * replaced.
 */
#include "songdb/song_edit.h"

#include "platform/crt/text_stream.h"
#include "playlist/playlist.h"
#include "songdb/song_database.h"

#include <cerrno>
#include <mutex>

bool writeSongScratch(const std::string& text, int* error)
{
    auto report = [error](int value) {
        if (error)
            *error = value;
        return value == 0;
    };
    // Cleared so that an open which fails without setting errno reports EIO, not a value left by
    // an earlier call.
    errno = 0;
    auto file = crt::TextStream::open(SONG_SCRATCH_FILE, crt::OpenMode::Write);
    if (!file)
        return report(errno != 0 ? errno : EIO);
    file->write(text + "\n");
    file->close();
    return report(file->error());
}

std::optional<std::string> readSongScratch()
{
    auto file = crt::TextStream::open(SONG_SCRATCH_FILE, crt::OpenMode::Read);
    if (!file)
        return std::nullopt;
    std::string line;
    if (!file->readLine(line, 256))
        return std::nullopt;
    return line;
}

SongEditTarget songEditTargetAt(int index)
{
    std::lock_guard guard(playlistLock());
    if (index < 0 || index >= playlist.entryCount)
        return {};
    const auto slot = std::size_t(index);
    return {index, playlist.fileName[slot], playlist.songName[slot],
            playlist.directory[slot] + playlist.fileName[slot]};
}

SongEdit storeSongName(const SongEditTarget& target, const std::string& newName,
                       SongStoreResult* stored)
{
    if (target.index < 0)
        return SongEdit::Unchanged;
    const auto slot = std::size_t(target.index);
    bool slotHoldsFile = false;
    {
        std::lock_guard guard(playlistLock());
        // The copy taken at open still fits this slot only if the index is in range and its file
        // name is unchanged; otherwise only the database gets the name.
        slotHoldsFile = target.index < playlist.entryCount && playlist.fileName[slot] == target.fileName;
        const std::string& shown = slotHoldsFile ? playlist.songName[slot] : target.songName;
        if (newName == shown)
            return SongEdit::Unchanged;
        if (slotHoldsFile)
            playlist.songName[slot] = newName;
    }
    // Without a database the name lasts for the run.
    const SongStoreResult result = storeInSongDatabase(target.fileName, newName);
    if (stored)
        *stored = result;
    return slotHoldsFile ? SongEdit::EntryChanged : SongEdit::DatabaseOnly;
}
