// The standard file dialog on Qt's own (non-native) file dialog, run in the
// layer's modal loop so posted messages and sends from other threads are
// still served while it is open.
#include "platform/pm/pm_internal.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

#include <cstring>

namespace pm {

namespace {

bool isNamePattern(const QString& name)
{
    return name.contains('*') || name.contains('?');
}

// The table WinFreeFileDlgList takes back: the names, then a null pointer.
APSZ* allocateNameTable(const std::vector<QByteArray>& names)
{
    auto** table = new char*[names.size() + 1];
    for (size_t i = 0; i < names.size(); ++i) {
        table[i] = new char[size_t(names[i].size()) + 1];
        std::memcpy(table[i], names[i].constData(), size_t(names[i].size()) + 1);
    }
    table[names.size()] = nullptr;
    return reinterpret_cast<APSZ*>(table);
}

void configure(QFileDialog& dialog, const FILEDLG& fd)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(programText(fd.pszTitle ? fd.pszTitle : ""));
    if (fd.fl & FDS_SAVEAS_DIALOG) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode((fd.fl & FDS_MULTIPLESEL) ? QFileDialog::ExistingFiles
                                                      : QFileDialog::ExistingFile);
    }
    if (fd.pszOKButton && *fd.pszOKButton)
        dialog.setLabelText(QFileDialog::Accept, programText(fd.pszOKButton));

    // The initial file field: a directory and a name, the name maybe a
    // pattern such as "*MP*", matched without regard to case as on OS/2.
    const QString initial = QFile::decodeName(QByteArray(fd.szFullFile, int(strnlen(fd.szFullFile, CCHMAXPATH))));
    QString directory = QDir::currentPath();
    QString name = initial;
    if (const auto slash = initial.lastIndexOf('/'); slash >= 0) {
        directory = slash == 0 ? QStringLiteral("/") : initial.left(slash);
        name = initial.mid(slash + 1);
    }
    dialog.setDirectory(directory);
    // A type list names the types the dialog offers, each a label with its
    // name patterns ("Playlists (*.LST *.m3u)"); they then decide which
    // names are listed, in place of a pattern in the file field. Each label
    // is shown in the user's language.
    QStringList types;
    if (fd.papszITypeList)
        for (auto* const* type = static_cast<const char* const*>(fd.papszITypeList); *type; ++type)
            types << programText(*type);
    if (!types.isEmpty()) {
        dialog.setNameFilters(types);
        if (fd.pszIType)
            dialog.selectNameFilter(programText(fd.pszIType));
        if (!isNamePattern(name) && !name.isEmpty())
            dialog.selectFile(name);
    } else if (isNamePattern(name))
        dialog.setNameFilter(name);
    else if (!name.isEmpty())
        dialog.selectFile(name);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
}

}  // namespace

}  // namespace pm

using namespace pm;

HWND WinFileDlg(HWND, HWND owner, FILEDLG* fd)
{
    if (!fd)
        return NULLHANDLE;
    fd->lReturn = DID_CANCEL;
    fd->papszFQFilename = nullptr;
    fd->ulFQFCount = 0;

    QWidget* ownerWidget = widgetOf(owner);
    QFileDialog dialog(ownerWidget ? ownerWidget->window() : nullptr);
    configure(dialog, *fd);

    // The dialog is a window of the table while it is open.
    auto rec = std::make_unique<Window>();
    rec->className = WC_FRAME;
    rec->proc = WinDefWindowProc;
    rec->parent = HWND_DESKTOP;
    rec->owner = owner;
    rec->text = fd->pszTitle ? fd->pszTitle : "";
    rec->widget = &dialog;
    const HWND hwnd = addWindow(std::move(rec));

    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    dialog.activateWindow();
    runModalLoop([&dialog] { return !dialog.isVisible(); });
    if (dialog.isVisible())
        dialog.reject();  // the program is ending (WM_QUIT): as if cancelled
    removeWindow(hwnd);

    if (dialog.result() != QDialog::Accepted)
        return hwnd;
    std::vector<QByteArray> names;
    for (const QString& name : dialog.selectedFiles())
        names.push_back(QFile::encodeName(name));
    if (names.empty())
        return hwnd;
    // szFullFile holds the first name only when it fits whole; the table
    // always holds every name.
    fd->szFullFile[0] = '\0';
    if (size_t(names.front().size()) < sizeof fd->szFullFile)
        std::memcpy(fd->szFullFile, names.front().constData(), size_t(names.front().size()) + 1);
    fd->papszFQFilename = allocateNameTable(names);
    fd->ulFQFCount = ULONG(names.size());
    fd->lReturn = DID_OK;
    return hwnd;
}

BOOL WinFreeFileDlgList(APSZ* list)
{
    if (!list)
        return TRUE;
    auto** table = reinterpret_cast<char**>(list);
    for (size_t i = 0; table[i]; ++i)
        delete[] table[i];
    delete[] table;
    return TRUE;
}
