#include "playlist/tag_names.h"

#include "player/playback.h"
#include "facts/track_facts_reader.h"
#include "resources/texts.h"
#include "playlist/shown_name.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

std::atomic<HWND> listToTell{NULLHANDLE};
std::atomic<bool> noticePending{false};

// On the reader's thread: one notice in the queue stands for any number of
// reads, so a batch of files wakes the window once or a few times.
void factsRead(const std::string&)
{
    if (noticePending.exchange(true))
        return;
    if (!WinPostMsg(listToTell.load(), WM_TRACKFACTSREAD, 0, 0))
        noticePending = false;  // the window is gone; a later one may ask again
}

}  // namespace

void requestTagName(HWND list, const std::string& fullPath)
{
    if (listToTell.exchange(list) != list) {
        // A notice posted to an earlier list window may have gone with it.
        noticePending = false;
        trackFactsReader().setOnRead(factsRead);
    }
    trackFactsReader().request(fullPath);
}

void showTagNames(HWND list)
{
    noticePending = false;  // reads from here on post a new notice
    const LONG items = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
    for (int i = 0; i < playlist.entryCount && i < items; ++i) {
        const PlaylistEntry entry = playlist.entry(i);
        showItemDetails(list, i, entry);
        if (!entry.songName.empty())
            continue;
        const std::string name = shownName(entry);
        // Room for one byte more than the name, so a longer item differs.
        std::vector<char> shown(std::min<std::size_t>(name.size() + 2, 32767));
        WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(USHORT(i), USHORT(shown.size())),
                   MPFROMP(shown.data()));
        if (name != shown.data())
            WinSendMsg(list, LM_SETITEMTEXT, MPFROMSHORT(USHORT(i)), MPFROMP(name.c_str()));
    }
}

void showItemDetails(HWND list, int index, const PlaylistEntry& entry)
{
    const std::string path = entry.fullPath();
    std::string right;
    if (entryFileGone(entry)) {
        right = localText(QT_TRANSLATE_NOOP("Quaverly", "missing"));
    } else if (const std::optional<TrackFacts> facts = trackFactsReader().cached(path);
               facts && facts->length) {
        right = formatDuration(*facts->length);
    }
    const LISTITEMDETAILS details{right.c_str(), path.c_str()};
    WinSendMsg(list, LM_SETITEMDETAILS, MPFROMSHORT(USHORT(index)), MPFROMP(&details));
}
