#include "songdb/song_edit.h"

#include "platform/crt/text_stream.h"
#include "playlist/playlist.h"
#include "songdb/song_database.h"

#include <mutex>

bool writeSongScratch(const std::string& text)
{
    auto file = crt::TextStream::open(SONG_SCRATCH_FILE, crt::OpenMode::Write);
    if (!file)
        return false;
    file->write(text + "\n");
    return file->close();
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
    return {index, playlist.fileName[slot], playlist.songName[slot]};
}

SongEdit storeSongName(const SongEditTarget& target, const std::string& newName)
{
    if (target.index < 0)
        return SongEdit::Unchanged;
    const auto slot = std::size_t(target.index);
    bool slotHoldsFile = false;
    {
        std::lock_guard guard(playlistLock());
        slotHoldsFile = target.index < playlist.entryCount && playlist.fileName[slot] == target.fileName;
        const std::string& shown = slotHoldsFile ? playlist.songName[slot] : target.songName;
        if (newName == shown)
            return SongEdit::Unchanged;
        if (slotHoldsFile)
            playlist.songName[slot] = newName;
    }
    updateSongName(target.fileName, newName);  // without a database the name lasts for the run
    return slotHoldsFile ? SongEdit::EntryChanged : SongEdit::DatabaseOnly;
}
