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
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <source_location>

namespace {

// A rectangle in Qt's pixels in the display's.
QRect native(const QWidget& window, QRect r)
{
    const qreal ratio = window.devicePixelRatioF();
    return QRect(qRound(r.x() * ratio), qRound(r.y() * ratio), qRound(r.width() * ratio),
                 qRound(r.height() * ratio));
}

// The X server's answer to a request, freed with its owner.
template <typename Reply>
using ServerReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ServerReply<Reply> serverReply(Reply* reply)
{
    return ServerReply<Reply>(reply, &std::free);
}

// Whether Qt has the window, and its frame, where the X server has them:
// the client window's place and size, and the frame the window manager
// announces around it (_NET_FRAME_EXTENTS), within one of Qt's pixels.
// True where there is no X server to ask.
bool placedAsTheServerHasIt(const QWidget& window)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return true;
    xcb_connection_t* c = x11->connection();
    const auto id = xcb_window_t(window.winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto at =
        serverReply(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr));
    const auto size = serverReply(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    static const char EXTENTS[] = "_NET_FRAME_EXTENTS";
    const auto atom =
        serverReply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof EXTENTS - 1, EXTENTS), nullptr));
    if (!at || !size || !atom)
        return false;
    const auto property = serverReply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, id, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!property || xcb_get_property_value_length(property.get()) != 4 * 4)
        return false;
    const auto* extents = static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
    const int left = int(extents[0]), right = int(extents[1]), top = int(extents[2]), bottom = int(extents[3]);
    const QRect client(at->dst_x, at->dst_y, size->width, size->height);
    const QRect frame = client.adjusted(-left, -top, right, bottom);
    // Qt's places are whole pixels of its own, each ratio display pixels.
    const int slack = int(std::ceil(window.devicePixelRatioF()));
    auto near = [slack](QRect a, QRect b) {
        return std::abs(a.left() - b.left()) <= slack && std::abs(a.top() - b.top()) <= slack &&
               std::abs(a.right() - b.right()) <= slack && std::abs(a.bottom() - b.bottom()) <= slack;
    };
    return near(native(window, window.geometry()), client) && near(native(window, window.frameGeometry()), frame);
}

void print(HWND dialog)
{
    QWidget* window = gui::widget(dialog);
    // The frame is known once the window manager has put it around the
    // window, and the places are final once Qt has heard of every move the
    // window manager made: they are the X server's.
    const bool placed = gui::waitUntil(
        [window] { return window->frameGeometry() != window->geometry() && placedAsTheServerHasIt(*window); }, 5000);
    if (!placed)
        gui::failTimedOut(std::source_location::current());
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
