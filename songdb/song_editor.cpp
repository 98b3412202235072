#include "songdb/song_editor.h"

#include "platform/crt/replace_file.h"
#include "platform/doscalls.h"
#include "playlist/list_entry_rules.h"
#include "playlist/playlist.h"
#include "playlist/shown_name.h"
#include "resources/resource_ids.h"
#include "playlist/playlist_window.h"
#include "resources/texts.h"
#include "songdb/song_edit.h"

#include <map>
#include <optional>
#include <string>

namespace {

// The field holds at most 99 bytes, the longest song name the program keeps,
// and is queried whole into 100 bytes: what the user sees is what Ok stores.
constexpr USHORT SONG_FIELD_LIMIT = 99;
constexpr LONG SONG_TEXT_BUFFER = 100;

// The text cut to what the field holds, at a character boundary of UTF-8.
std::string fieldText(std::string text)
{
    cutAtCharacter(text, SONG_FIELD_LIMIT);
    return text;
}

// The working state of one open song editor.
struct SongEditor {
    SongEditTarget target;        // the entry it shows, taken when it opened
    std::string songEditText;     // the field's latest text
    bool filling = false;         // the dialog is putting the song name into the field
    bool userChanged = false;     // the field changed after it was filled
    bool scratchCurrent = false;  // the scratch file holds the field's latest text
    int scratchError = 0;         // why the last write of the scratch file failed
};

// Open editors by dialog window; main thread only.
std::map<HWND, SongEditor> editors;

void initialise(HWND dialog, SongEditor& editor)
{
    editor.target = songEditTargetAt(playlist.selectedIndex);
    editor.songEditText = editor.target.songName;
    // A text left by a cancelled editor is never stored for this entry.
    DosDelete(SONG_SCRATCH_FILE);
    WinSetDlgItemText(dialog, ID_SONGDLG_FILENAME, editor.target.fileName.c_str());
    WinSendDlgItemMsg(dialog, ID_SONGDLG_ENTRY, EM_SETTEXTLIMIT, MPFROMSHORT(SONG_FIELD_LIMIT), 0);
    const std::string& songName = editor.target.songName;
    if (!songName.empty()) {
        WinSetDlgItemText(dialog, ID_SONGDLG_CURRENT, songName.c_str());
        // Filling the field is a change too: it writes the scratch file.
        editor.filling = true;
        WinSetDlgItemText(dialog, ID_SONGDLG_ENTRY, songName.c_str());
        editor.filling = false;
    } else if (std::string offer = fieldText(cachedTagName(editor.target.fullPath)); !offer.empty()) {
        // The tags' name is offered as if typed: Ok stores it, Cancel does
        // not, and the text above still says the database has none.
        WinSetDlgItemText(dialog, ID_SONGDLG_ENTRY, offer.c_str());
    }
}

void fieldChanged(HWND dialog, SongEditor& editor)
{
    char text[SONG_TEXT_BUFFER];
    WinQueryDlgItemText(dialog, ID_SONGDLG_ENTRY, SONG_TEXT_BUFFER, text);
    editor.songEditText = text;
    editor.scratchCurrent = writeSongScratch(editor.songEditText, &editor.scratchError);
    if (!editor.filling)
        editor.userChanged = true;
}

// The list item follows its entry; the new item is not selected.
void showNewName(int index)
{
    const std::string text = shownName(playlist.entry(index));
    WinSendMsg(hwndList, LM_DELETEITEM, MPFROMSHORT(USHORT(index)), 0);
    WinSendMsg(hwndList, LM_INSERTITEM, MPFROMSHORT(USHORT(index)),
                      MPFROMP(text.c_str()));
}

void showNotStored(HWND dialog, const std::string& why)
{
    const std::string text = fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "The song name was not stored:\n%1.")), {why});
    WinMessageBox(HWND_DESKTOP, dialog, text.c_str(), ERROR_TITLE, 0, MB_OK | MB_ERROR);
}

// Stores the field's text only when the user changed it, so a song name the
// field could not hold whole is never cut by an Ok without typing. A name
// that could not be stored is told; without a database the user keeps no
// names, and nothing is said.
void ok(HWND dialog, SongEditor& editor)
{
    if (editor.userChanged && !editor.scratchCurrent) {
        showNotStored(dialog, fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "%1 could not be written (%2)")),
                                     {SONG_SCRATCH_FILE, crt::errorText(editor.scratchError)}));
    } else if (editor.userChanged) {
        if (std::optional<std::string> text = readSongScratch()) {
            editor.songEditText = *text;
            SongStoreResult stored{SongStoreOutcome::Stored, {}};
            if (storeSongName(editor.target, editor.songEditText, &stored) == SongEdit::EntryChanged)
                showNewName(editor.target.index);
            if (stored.outcome == SongStoreOutcome::Failed)
                showNotStored(dialog, fillIn(localText(QT_TRANSLATE_NOOP("Quaverly",
                                             "quaverly.db could not be replaced (%1).\nThe database was left as it "
                                             "was; the new name shows only until Quaverly ends")),
                                             {stored.reason}));
            else if (stored.outcome == SongStoreOutcome::Unstorable)
                showNotStored(dialog, localText(QT_TRANSLATE_NOOP("Quaverly", "it holds a character the database cannot keep")));
        }
    }
    DosDelete(SONG_SCRATCH_FILE);
    WinDismissDlg(dialog, 0);
}

}  // namespace

MRESULT songEditorDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        initialise(hwnd, editors[hwnd]);
        // Typing goes straight into the field, which is named by what it
        // holds; the message above it stays a text of its own.
        pmSetAccessibleName(WinWindowFromID(hwnd, ID_SONGDLG_ENTRY), SONG_FIELD_NAME);
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, ID_SONGDLG_ENTRY));
        return MRFROMLONG(TRUE);  // the focus is set
    case WM_CONTROL:
        if (SHORT2FROMMP(mp1) == EN_CHANGE)
            if (auto it = editors.find(hwnd); it != editors.end())
                fieldChanged(hwnd, it->second);
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case ID_SONGDLG_OK:
            if (auto it = editors.find(hwnd); it != editors.end())
                ok(hwnd, it->second);
            else
                WinDismissDlg(hwnd, 0);
            break;
        case ID_SONGDLG_CANCEL:
            WinDismissDlg(hwnd, 0);  // the scratch file keeps the last text typed
            break;
        default:
            break;  // Esc and the frame's Close leave the dialog open
        }
        return 0;
    case WM_DESTROY:
        editors.erase(hwnd);
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
