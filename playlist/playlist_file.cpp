#include "playlist/playlist_file.h"

#include "playlist/chosen_files.h"
#include "playlist/file_entry.h"
#include "playlist/playlist_file_format.h"
#include "playlist/playlist_store.h"
#include "playlist/split_path.h"
#include "resources/resource_ids.h"


namespace {

constexpr const char* PLAYLIST_PATTERN = "*.LST";

// The one file chosen in a Save or Load dialog, or nothing after Cancel.
std::optional<std::string> choosePlaylistFile(HWND owner, ULONG kind, const char* title)
{
    const std::vector<std::string> names = chooseFiles(owner, kind, title, PLAYLIST_PATTERN);
    if (names.empty())
        return std::nullopt;
    return names.front();
}

void showSaveError(HWND owner, const std::string& path, const std::string& reason)
{
    const std::string text = "The playlist could not be saved to\n" + path + "\n(" + reason +
                             ").\nThe file was left as it was.";
    WinMessageBox(HWND_DESKTOP, owner, text.c_str(), "Error!", 0, MB_OK | MB_ERROR);
}

}  // namespace

void savePlaylist(HWND owner)
{
    const auto path = choosePlaylistFile(owner, FDS_SAVEAS_DIALOG, "Save a playlist...");
    if (!path)
        return;
    std::vector<std::string> lines;
    for (int i = 0; i < playlist.entryCount; ++i)
        lines.push_back(playlist.directory[size_t(i)] + playlist.fileName[size_t(i)]);
    std::string reason;
    if (!writePlaylistFile(*path, lines, reason))
        showSaveError(owner, *path, reason);
}

void loadPlaylist(HWND owner)
{
    const auto path = choosePlaylistFile(owner, FDS_OPEN_DIALOG, "Load a playlist...");
    if (!path)
        return;
    const auto contents = readPlaylistFile(*path);
    if (!contents)
        return;  // cannot be opened: the playlist stays as it was
    emptyList();  // the button groups stay as they are
    std::vector<FileToAdd> files;
    for (const std::string& line : contents->paths) {
        auto [directory, fileName] = splitPath(line);
        files.push_back({std::move(directory), std::move(fileName)});
    }
    EntryRefusals refusals;
    addFileEntries(files, refusals);
    refusals.noteSkippedLines(contents->skippedLines);
    refusals.show(owner);
}
