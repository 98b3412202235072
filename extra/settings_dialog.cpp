#include "extra/settings_dialog.h"

#include "extra/settings_edit.h"
#include "platform/crt/replace_file.h"
#include "player/error_box.h"
#include "resources/resource_ids.h"
#include "resources/texts.h"
#include "shell/settings.h"

#include <map>
#include <string>

bool settingsChanged = false;

namespace {

constexpr LONG FIELD_TEXT_BUFFER = 256;

// The working state of one open settings dialog.
struct SettingsDialog {
    SettingsEdit edit;
    bool filling = false;  // the dialog is putting the settings into its fields
};

// Open settings dialogs by dialog window; main thread only.
std::map<HWND, SettingsDialog> dialogs;

// Every change of either field writes both texts to the scratch file.
void fieldChanged(HWND dialog, SettingsDialog& state)
{
    char path[FIELD_TEXT_BUFFER];
    char params[FIELD_TEXT_BUFFER];
    WinQueryDlgItemText(dialog, ID_SETDLG_PATH, FIELD_TEXT_BUFFER, path);
    WinQueryDlgItemText(dialog, ID_SETDLG_PARAMS, FIELD_TEXT_BUFFER, params);
    if (!state.edit.write(path, params, !state.filling))
        showErrorBox(localText(QT_TRANSLATE_NOOP("Quaverly", "Couldn't open file quaverly.i$$ for w+t.\n")), 0);
    settingsChanged = true;
}

// Why Save failed: the settings file could not be replaced, or the scratch
// file that holds the fields' texts could not be written.
void showSaveError(HWND dialog, int error, bool scratchFailed)
{
    const std::string reason =
        scratchFailed ? fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "%1 could not be written: %2")),
                               {SETTINGS_SCRATCH_FILE, crt::errorText(error)})
                      : crt::errorText(error);
    const std::string text = fillIn(localText(QT_TRANSLATE_NOOP("Quaverly",
                                    "The settings could not be saved to %1\n(%2).\nThe file was left as it was.")),
                                    {SETTINGS_FILE, reason});
    WinMessageBox(HWND_DESKTOP, dialog, text.c_str(), ERROR_TITLE, 0, MB_OK | MB_ERROR);
}

void initialise(HWND dialog, SettingsDialog& state)
{
    const Settings current = playerSettingsSnapshot();
    settingsChanged = false;
    // What the fields hold reads back whole from the settings file.
    WinSendDlgItemMsg(dialog, ID_SETDLG_PATH, EM_SETTEXTLIMIT, MPFROMSHORT(USHORT(MAX_PLAYER_PATH)), 0);
    WinSendDlgItemMsg(dialog, ID_SETDLG_PARAMS, EM_SETTEXTLIMIT,
                      MPFROMSHORT(USHORT(MAX_PLAYER_PARAMS)), 0);
    // Filling a field is a change of it, which writes the scratch file.
    state.filling = true;
    WinSetDlgItemText(dialog, ID_SETDLG_PATH, current.playerPath.c_str());
    WinSetDlgItemText(dialog, ID_SETDLG_PARAMS, current.playerParams.c_str());
    if (!settingsChanged)
        fieldChanged(dialog, state);  // both texts empty: no field changed
    state.filling = false;
}

void command(HWND dialog, SettingsDialog& state, USHORT id)
{
    switch (id) {
    case ID_SETDLG_OK:
        if (settingsChanged)
            state.edit.apply();
        WinDismissDlg(dialog, 0);
        break;
    case ID_SETDLG_SAVE:
        if (settingsChanged)
            if (const int error = state.edit.save(); error != 0)
                showSaveError(dialog, error, state.edit.scratchError() != 0);
        break;  // the dialog stays open; the record is not changed
    case ID_SETDLG_CANCEL:
        WinDismissDlg(dialog, 0);  // the scratch file stays
        break;
    default:
        break;  // Esc and the frame's Close leave the dialog open
    }
}

}  // namespace

MRESULT settingsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        initialise(hwnd, dialogs[hwnd]);
        return 0;
    case WM_CONTROL:
        if (SHORT2FROMMP(mp1) == EN_CHANGE)
            if (auto it = dialogs.find(hwnd); it != dialogs.end())
                fieldChanged(hwnd, it->second);
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    case WM_COMMAND:
        command(hwnd, dialogs[hwnd], SHORT1FROMMP(mp1));
        return 0;
    case WM_DESTROY:
        dialogs.erase(hwnd);
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
