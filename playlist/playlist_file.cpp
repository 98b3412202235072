#include "playlist/playlist_file.h"

#include "facts/track_facts_reader.h"
#include "playlist/chosen_files.h"
#include "playlist/list_file.h"
#include "playlist/list_reading.h"
#include "playlist/playlist_store.h"
#include "resources/resource_ids.h"
#include "resources/texts.h"


namespace {

constexpr const char* PLAYLIST_PATTERN = "*.LST";

// The file types both playlist dialogs offer, the first one chosen.
constexpr const char* PLAYLIST_TYPES[] = {
    QT_TRANSLATE_NOOP("Quaverly", "Playlists (*.LST *.m3u *.m3u8 *.pls *.xspf)"),
    QT_TRANSLATE_NOOP("Quaverly", "All files (*)"),
    nullptr,
};

// The one file chosen in a Save or Load dialog, or nothing after Cancel.
std::optional<std::string> choosePlaylistFile(HWND owner, ULONG kind, const char* title)
{
    const std::vector<std::string> names = chooseFiles(owner, kind, title, PLAYLIST_PATTERN, PLAYLIST_TYPES);
    if (names.empty())
        return std::nullopt;
    return names.front();
}

void showFileError(HWND owner, const std::string& text)
{
    WinMessageBox(HWND_DESKTOP, owner, text.c_str(), ERROR_TITLE, 0, MB_OK | MB_ERROR);
}

// What a saved list says of an entry: its tags' title and artist and its
// length where the facts reader knows them, else its shown text as before.
ListedEntry listedEntryOf(const PlaylistEntry& entry)
{
    ListedEntry listed{entry.fullPath(), entry.displayText(), -1};
    const std::optional<TrackFacts> facts = trackFactsReader().cached(listed.path);
    if (!facts)
        return listed;
    if (!facts->title.empty()) {
        listed.title = facts->title;
        listed.creator = facts->artist;
    }
    if (facts->length)
        listed.seconds = int((facts->length->count() + 500) / 1000);
    return listed;
}

}  // namespace

void savePlaylist(HWND owner)
{
    const auto path = choosePlaylistFile(owner, FDS_SAVEAS_DIALOG, SAVE_PLAYLIST_TITLE);
    if (!path)
        return;
    std::vector<ListedEntry> entries;
    for (int i = 0; i < playlist.entryCount; ++i)
        entries.push_back(listedEntryOf(playlist.entry(i)));
    std::string reason;
    if (!writeListFile(*path, entries, reason))
        showFileError(owner, fillIn(localText(QT_TRANSLATE_NOOP("Quaverly",
                                    "The playlist could not be saved to\n%1\n(%2).\nThe file was left as it was.")),
                                    {*path, reason}));
}

void loadPlaylist(HWND owner)
{
    const auto path = choosePlaylistFile(owner, FDS_OPEN_DIALOG, LOAD_PLAYLIST_TITLE);
    if (!path)
        return;
    // Read in the background; the list is replaced once the reading is over.
    queueListLoad(owner, *path);
}
