/*
 * Runs a standard file dialog and reads its result. chooseFiles fills a FILEDLG, shows it, copies
 * the names out through chosenFiles, then frees the name table the dialog allocated.
 */
#include "playlist/chosen_files.h"

#include <cstring>

std::vector<std::string> chosenFiles(const FILEDLG& dialog)
{
    std::vector<std::string> names;
    if (dialog.lReturn != LONG(DID_OK))
        return names;
    // With a multiple selection the names come in a table of ulFQFCount entries; otherwise
    // szFullFile holds the single name.
    if (dialog.papszFQFilename) {
        auto* table = reinterpret_cast<char* const*>(dialog.papszFQFilename);
        for (ULONG i = 0; i < dialog.ulFQFCount; ++i)
            names.emplace_back(table[i]);
    } else if (dialog.szFullFile[0] != '\0') {
        names.emplace_back(dialog.szFullFile);
    }
    return names;
}

std::vector<std::string> chooseFiles(HWND owner, ULONG kind, const char* title, const char* pattern,
                                     const char* const* types)
{
    FILEDLG dialog{};
    dialog.cbSize = sizeof dialog;
    dialog.fl = FDS_CENTER | kind;
    dialog.pszTitle = title;
    // strncpy leaves the last byte at the zero the dialog was initialized with, so a long pattern
    // is cut but stays terminated.
    std::strncpy(dialog.szFullFile, pattern, sizeof dialog.szFullFile - 1);
    if (types) {
        dialog.papszITypeList = const_cast<char**>(types);
        dialog.pszIType = types[0];
    }
    WinFileDlg(HWND_DESKTOP, owner, &dialog);
    std::vector<std::string> names = chosenFiles(dialog);
    WinFreeFileDlgList(dialog.papszFQFilename);
    return names;
}
