#include "playlist/chosen_files.h"

std::vector<std::string> chosenFiles(const FILEDLG& dialog)
{
    std::vector<std::string> names;
    if (dialog.lReturn != LONG(DID_OK))
        return names;
    if (dialog.papszFQFilename) {
        auto* table = reinterpret_cast<char* const*>(dialog.papszFQFilename);
        for (ULONG i = 0; i < dialog.ulFQFCount; ++i)
            names.emplace_back(table[i]);
    } else if (dialog.szFullFile[0] != '\0') {
        names.emplace_back(dialog.szFullFile);
    }
    return names;
}
