/*
 * Fills the main dialog's operation table with functions that act on hwndMain, so they only have
 * an effect once the dialog has set that handle. Each enable function switches a fixed list of
 * control ids, and every function except the selection query then reports that the media controls
 * may need updating.
 */
#include "shell/main_dialog_controls.h"

#include "platform/pmwin.h"
#include "resources/resource_ids.h"
#include "resources/texts.h"
#include "shell/main_handles.h"
#include "shell/media_control.h"

#include <cstddef>

namespace {
template <std::size_t N> void enableGroup(const unsigned (&ids)[N], bool enable)
{
    for (unsigned id : ids)
        WinEnableWindow(WinWindowFromID(hwndMain, id), enable ? TRUE : FALSE);
    // Announced once per group, after all its ids are switched, so the media controls read the new
    // enabled states.
    mediaStateMayHaveChanged();
}

void enablePlayable(bool enable)
{
    static const unsigned ids[] = {ID_PLAYLIST, ID_RANDOMIZE};
    enableGroup(ids, enable);
}

void enableSelection(bool enable)
{
    static const unsigned ids[] = {ID_REMOVE, ID_EDIT, ID_PLAYFILE};
    enableGroup(ids, enable);
}

void enableTransport(bool enable)
{
    static const unsigned ids[] = {ID_NEXT, ID_PREV, ID_STOP};
    enableGroup(ids, enable);
}

void showStatusText(const char* text)
{
    // The idle text in the user's language; a playing text comes translated.
    WinSetDlgItemText(hwndMain, ID_STATUS, localText(text).c_str());
    mediaStateMayHaveChanged();
}

int selectedItem()
{
    // Asks the playlist list box for the first selected item, starting the search from LIT_FIRST.
    MRESULT mr = WinSendDlgItemMsg(hwndMain, ID_PLAYLISTBOX, LM_QUERYSELECTION,
                                   MPFROMSHORT(USHORT(LIT_FIRST)), 0);
    return SHORT1FROMMR(mr);
}
}  // namespace

const MainDialogOperations mainDialogControls{enablePlayable, enableSelection, enableTransport, showStatusText,
                                              selectedItem};
