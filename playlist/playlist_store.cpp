/*
 * Keeps the playlist tables and the list box in step, so that list item i shows entry i, and
 * gathers the reasons why adds were refused into one message for the user. Each edit of the tables
 * runs under playlistLock(). The list box and the button groups are updated outside that lock,
 * after or before it, on the shared hwndList. EntryRefusals is filled by note calls during an add,
 * can merge other collections, and is read once through message() or show().
 */
#include "playlist/playlist_store.h"

#include "player/playback.h"
#include "playlist/shown_name.h"
#include "playlist/tag_names.h"
#include "resources/resource_ids.h"
#include "resources/texts.h"
#include "playlist/playlist_window.h"
#include "shell/main_dialog_operations.h"

#include <ctime>

namespace {

// The index travels as an unsigned short in the message, so LIT_END and other negative markers
// pass through as their bit patterns.
void insertItem(SHORT index, const std::string& text)
{
    WinSendMsg(hwndList, LM_INSERTITEM, MPFROMSHORT(USHORT(index)), MPFROMP(text.c_str()));
}

}  // namespace

// A refused entry returns before the list box or the buttons are touched, so nothing needs undoing
// and the caller can pass the result to EntryRefusals::note.
AddResult addEntry(const std::string& fileName, const std::string& songName,
                   const std::string& directory, const std::string& listTitle)
{
    AddResult result;
    {
        std::lock_guard guard(playlistLock());
        result = appendToTables(playlist, fileName, songName, directory);
    }
    if (result != AddResult::Added)
        return result;
    forgetPlayerFailure();
    enablePlayableGroup(true);
    // The entry just appended is the last one, and its id is the key under which the file's title
    // is kept.
    const PlaylistEntry added = playlist.entry(playlist.entryCount - 1);
    setListTitle(added.id, listTitle);
    insertItem(LIT_END, shownName(added));
    showItemDetails(hwndList, playlist.entryCount - 1, added);
    // Read even when a song name is stored: the tags show once it is cleared.
    requestTagName(hwndList, added.fullPath());
    return result;
}

void swapEntries(int a, int b)
{
    std::lock_guard guard(playlistLock());
    swapInTables(playlist, a, b);
}

void randomizeListWithSeed(std::uint32_t seed)
{
    // Every transposition goes through swapEntries and takes the lock once per swap. The list box
    // is then refilled from scratch, because items that were only swapped in the tables would no
    // longer match their entries.
    for (auto [a, b] : randomTranspositions(playlist.entryCount, seed))
        swapEntries(a, b);
    WinSendMsg(hwndList, LM_DELETEALL, 0, 0);
    for (int i = 0; i < playlist.entryCount; ++i) {
        insertItem(LIT_END, shownName(playlist.entry(i)));
        showItemDetails(hwndList, i, playlist.entry(i));
    }
    // The refilled list marks the entry that plays where it now stands.
    showPlayingEntry(transportState());
}

void randomizeList()
{
    // The calendar time is cut to 32 bits to serve as the seed.
    randomizeListWithSeed(std::uint32_t(std::time(nullptr)));
}

void emptyList()
{
    // The list box is emptied before the tables. Setting the count to zero is enough to empty the
    // tables, because every reader stops at entryCount.
    WinSendMsg(hwndList, LM_DELETEALL, 0, 0);
    forgetListTitles();
    std::lock_guard guard(playlistLock());
    playlist.entryCount = 0;
}

void clearList()
{
    forgetPlayerFailure();
    emptyList();
    enablePlayableGroup(false);
    enableSelectionGroup(false);
}

void removeSelectedEntry()
{
    // The list item is deleted before the entry, which keeps item i matched to entry i once the
    // tables shift down.
    const int s = playlist.selectedIndex;
    if (s < 0 || s >= playlist.entryCount)
        return;  // no entry there: nothing to remove
    WinSendMsg(hwndList, LM_DELETEITEM, MPFROMSHORT(USHORT(s)), 0);
    {
        std::lock_guard guard(playlistLock());
        removeFromTables(playlist, s);
    }
    enableSelectionGroup(false);
}

void EntryRefusals::note(AddResult result, const std::string& fullPath)
{
    switch (result) {
    // An added entry is not a refusal and is not noted.
    case AddResult::Added: break;
    case AddResult::PlaylistFull: full_.add(fullPath); break;
    case AddResult::TextTooLong: tooLong_.add(fullPath); break;
    case AddResult::UnkeepableText: unkeepable_.add(fullPath); break;
    }
}

std::string EntryRefusals::message() const
{
    // Each heading and count is looked up whole in the user's language, its
    // numbers filled in after; the names listed are never translated.
    std::string text;
    // Every text line is looked up in the user's language, filled in, and ended with a line feed.
    auto line = [&text](const char* pattern, std::initializer_list<std::string> arguments) {
        text += fillIn(localText(pattern), arguments) + "\n";
    };
    auto list = [&text](const Names& names) {
        // At most KEPT names are listed, and any further ones are counted instead. With 13 files
        // refused for a full list, 10 names appear, then "and 3 more".
        constexpr size_t shown = Names::KEPT;
        for (size_t i = 0; i < names.first.size() && i < shown; ++i) {
            std::string name = names.first[i];
            // A name is shown on one line whatever it holds, and whole: a
            // NUL would end the message's text.
            for (char& c : name)
                if (c == '\n' || c == '\r' || c == '\0')
                    c = ' ';
            text += "  " + name + "\n";
        }
        if (names.count > shown)
            text += "  " + fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "and %1 more")),
                                  {std::to_string(names.count - shown)}) + "\n";
    };
    // Each list or folder that was cut short gets a line of its own. Its name is cleaned the same
    // way as the names in the lists, so it stays on that line.
    for (std::string name : restNotRead_.first) {
        for (char& c : name)
            if (c == '\n' || c == '\r' || c == '\0')
                c = ' ';
        line(QT_TRANSLATE_NOOP("Quaverly", "The playlist is full (%1 entries); the rest of %2 was not read"),
             {std::to_string(PLAYLIST_CAPACITY), name});
    }
    if (!full_.empty()) {
        line(QT_TRANSLATE_NOOP("Quaverly", "The playlist is full (%1 entries); these files were not added:"),
             {std::to_string(PLAYLIST_CAPACITY)});
        list(full_);
    }
    if (!tooLong_.empty()) {
        line(QT_TRANSLATE_NOOP("Quaverly", "These paths are longer than %1 characters and were not added:"),
             {std::to_string(MAX_ENTRY_TEXT)});
        list(tooLong_);
    }
    if (!unkeepable_.empty()) {
        line(QT_TRANSLATE_NOOP("Quaverly",
                               "These names hold a line break, a Ctrl-Z or a NUL character and were not added:"),
             {});
        list(unkeepable_);
    }
    if (!unreadable_.empty()) {
        line(QT_TRANSLATE_NOOP("Quaverly", "These files are missing or cannot be read and were not added:"), {});
        list(unreadable_);
    }
    if (!emptyFolders_.empty()) {
        line(QT_TRANSLATE_NOOP("Quaverly", "These folders hold no audio files:"), {});
        list(emptyFolders_);
    }
    // One pattern for one, another for more, so each language words both.
    if (refusedUrls_ == 1)
        line(QT_TRANSLATE_NOOP("Quaverly",
                               "%1 entry was an address of no local file (such as http:) and was skipped."),
             {"1"});
    else if (refusedUrls_ > 1)
        line(QT_TRANSLATE_NOOP("Quaverly",
                               "%1 entries were addresses of no local file (such as http:) and were skipped."),
             {std::to_string(refusedUrls_)});
    if (skippedLines_ == 1)
        line(QT_TRANSLATE_NOOP("Quaverly", "%1 line was longer than %2 characters and skipped."),
             {"1", std::to_string(MAX_ENTRY_TEXT)});
    else if (skippedLines_ > 1)
        line(QT_TRANSLATE_NOOP("Quaverly", "%1 lines were longer than %2 characters and skipped."),
             {std::to_string(skippedLines_), std::to_string(MAX_ENTRY_TEXT)});
    return text;
}

void EntryRefusals::show(HWND owner) const
{
    if (empty())
        return;
    // The box belongs to the given owner window, while the desktop serves as its parent.
    WinMessageBox(HWND_DESKTOP, owner, message().c_str(), QUAVERLY_TITLE, 0, MB_OK | MB_ERROR);
}

void EntryRefusals::merge(const EntryRefusals& other)
{
    // Each kind keeps its own first KEPT names and the counts are added. Merging 8 names into 5
    // keeps 10 of them and counts 13.
    for (auto [into, from] : {std::pair{&full_, &other.full_}, {&tooLong_, &other.tooLong_},
                              {&unkeepable_, &other.unkeepable_}, {&unreadable_, &other.unreadable_},
                              {&emptyFolders_, &other.emptyFolders_}, {&restNotRead_, &other.restNotRead_}})
        into->merge(*from);
    skippedLines_ += other.skippedLines_;
    refusedUrls_ += other.refusedUrls_;
}
