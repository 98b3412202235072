// Opens the main dialog, the settings dialog and the song editor one after
// the other on the display it is given, and prints where each window's frame
// and each of its controls stand on the screen, in the display's own pixels
// (Qt's scaled by the device pixel ratio a large font dpi brings), as Qt has
// them once the window manager has framed the window:
//   window TITLE FRAME_X FRAME_Y FRAME_W FRAME_H X_WINDOW_ID
//   control ID X Y W H
// and "done"; then it ends once the file named by its argument exists, so
// the main dialog can be looked at from outside meanwhile. For the desktop
// test of dialogs at large font sizes.
#include "playlist/playlist_store.h"
#include "resources/resource_ids.h"
#include "shell/main_dialog.h"
#include "support/gui_helpers.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

// A rectangle in Qt's pixels in the display's.
QRect native(const QWidget& window, QRect r)
{
    const qreal ratio = window.devicePixelRatioF();
    return QRect(qRound(r.x() * ratio), qRound(r.y() * ratio), qRound(r.width() * ratio),
                 qRound(r.height() * ratio));
}

void print(HWND dialog)
{
    QWidget* window = gui::widget(dialog);
    // The frame is known once the window manager has put it around the window.
    gui::waitUntil([window] { return window->frameGeometry() != window->geometry(); }, 5000);
    gui::pump(100);
    const QRect frame = native(*window, window->frameGeometry());
    std::printf("window %s %d %d %d %d %llu\n", window->windowTitle().toUtf8().replace(' ', '_').constData(),
                frame.x(), frame.y(), frame.width(), frame.height(), static_cast<unsigned long long>(window->winId()));
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible())
            continue;
        const QRect r = native(*window, QRect(child->mapToGlobal(QPoint(0, 0)), child->size()));
        const auto w = pm::findWindow(pm::hwndOfWidget(child));
        std::printf("control %u %d %d %d %d\n", w ? unsigned(w->id) : 0u, r.x(), r.y(), r.width(), r.height());
    }
    std::fflush(stdout);
}

void probeOwnedDialog(ULONG command)
{
    gui::when([] { return QApplication::activeModalWidget() != nullptr; }, [] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        const HWND dialog = pm::hwndOfWidget(w);
        print(dialog);
        WinDismissDlg(dialog, DID_CANCEL);
    });
    WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(USHORT(command)), 0);
}

}  // namespace

int main(int argc, char** argv)
{
    const QString release = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    TempDir dir;  // the dialogs' scratch files go here
    int toolkitArgc = 1;
    if (!pmInitPlatform(toolkitArgc, argv))
        return 2;
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    gui::when([] { return hwndMain && WinIsWindowVisible(hwndMain); }, [&dir, release] {
        print(hwndMain);
        addEntry("track.mp3", "", dir.path() + "/");
        WinSendDlgItemMsg(hwndMain, ID_PLAYLISTBOX, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
        gui::waitUntilPostedHandled();
        probeOwnedDialog(ID_SETTINGS);
        probeOwnedDialog(ID_EDIT);
        std::printf("done\n");
        std::fflush(stdout);
        gui::waitUntil([release] { return release.isEmpty() || QFileInfo::exists(release); }, 20000);
        WinSendMsg(hwndMain, WM_CLOSE, 0, 0);
    }, 20000);
    WinDlgBox(HWND_DESKTOP, NULLHANDLE, mainDialogProc, NULLHANDLE, DLG_MAIN, nullptr);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
