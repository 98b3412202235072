// The context menu template of the playlist.
#include "platform/pmwin.h"
#include "platform/resource_table.h"
#include "resources/resource_ids.h"
#include "resources/texts.h"

namespace {
// Each item gives id, style, attribute and text; a tilde marks the next letter as the mnemonic.
// Separators have no text, share one id and are disabled, so they cannot be chosen. Load list and
// Save list can also be reached from the main dialog with Ctrl+O and Ctrl+S.
const MenuTemplate kPopupMenu{
    MENU_POPUP,
    {
        {MI_PLAYFILE, MIS_TEXT, 0, QT_TRANSLATE_NOOP("Quaverly", "~Play this file")},
        {MI_STOPPLAYING, MIS_TEXT, 0, QT_TRANSLATE_NOOP("Quaverly", "~Stop playing")},
        {MI_SETTINGS, MIS_TEXT, 0, QT_TRANSLATE_NOOP("Quaverly", "S~ettings...")},
        {0xFFFF, MIS_SEPARATOR, MIA_DISABLED, nullptr},
        {MI_REMOVE, MIS_TEXT, 0, QT_TRANSLATE_NOOP("Quaverly", "~Remove from list")},
        {MI_CLEARLIST, MIS_TEXT, 0, QT_TRANSLATE_NOOP("Quaverly", "~Clear list")},
        {MI_SAVELIST, MIS_TEXT, 0, QT_TRANSLATE_NOOP("Quaverly", "~Save list...")},
        {MI_LOADLIST, MIS_TEXT, 0, QT_TRANSLATE_NOOP("Quaverly", "~Load list...")},
        {0xFFFF, MIS_SEPARATOR, MIA_DISABLED, nullptr},
        {MI_ABOUT, MIS_TEXT, 0, QT_TRANSLATE_NOOP("Quaverly", "~About Quaverly...")},
        // The play modes, checked while on; the two repeats exclude each other.
        {0xFFFF, MIS_SEPARATOR, MIA_DISABLED, nullptr},
        {MI_REPEATLIST, MIS_TEXT, 0, QT_TRANSLATE_NOOP("Quaverly", "Repeat l~ist")},
        {MI_REPEATTRACK, MIS_TEXT, 0, QT_TRANSLATE_NOOP("Quaverly", "Repeat ~track")},
        {MI_SHUFFLE, MIS_TEXT, 0, QT_TRANSLATE_NOOP("Quaverly", "S~huffle")},
    }};
}  // namespace

// Gives null for any id but MENU_POPUP, even when a dialog has the same value.
const MenuTemplate* findMenuTemplate(ULONG id)
{
    return id == MENU_POPUP ? &kPopupMenu : nullptr;
}
