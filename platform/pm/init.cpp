// Starting the toolkit, after making sure a display can be reached: Qt
// aborts when it cannot connect, and Quaverly says so in one line instead.
// A Wayland compositor is used natively when there is one; X11 otherwise.
#include "platform/pm/accessibility.h"
#include "platform/pm/pm_internal.h"
#include "platform/pmwin.h"
#include "resources/app_icon.h"
#include "resources/app_identity.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

bool startsWith(const char* text, const char* prefix)
{
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// Whether the Wayland compositor named by WAYLAND_DISPLAY takes connections:
// its socket is the name itself when absolute, else under XDG_RUNTIME_DIR.
bool waylandReachable()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name)
        return false;
    std::string path = name;
    if (path[0] != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime)
            return false;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// The test connection to X stays open until the toolkit has its own: an X
// server without other clients resets itself when its last client leaves,
// which costs tens of milliseconds at start-up.
xcb_connection_t* probeConnection = nullptr;

bool x11Reachable()
{
    if (!isSet("DISPLAY"))
        return false;
    int screen = 0;
    probeConnection = xcb_connect(std::getenv("DISPLAY"), &screen);
    if (xcb_connection_has_error(probeConnection) != 0) {
        xcb_disconnect(probeConnection);
        probeConnection = nullptr;
        return false;
    }
    return true;
}

// Chooses the platform plugin; returns why no display can be used, or
// nullptr when one can.
const char* choosePlatform()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (startsWith(platform, "offscreen") || startsWith(platform, "minimal") ||
        startsWith(platform, "vnc"))
        return nullptr;
    const bool wayland = waylandReachable();
    const bool x11 = (wayland && !startsWith(platform, "xcb")) ? false : x11Reachable();
    if (!wayland && !x11) {
        if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY"))
            return "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                   "Quaverly needs a graphical desktop";
        return "cannot open the display named by DISPLAY or WAYLAND_DISPLAY; "
               "Quaverly needs a graphical desktop";
    }
    // A plugin asked for by name is honoured when its display is there;
    // otherwise the Wayland compositor is preferred, then X11.
    if (platform && *platform && ((startsWith(platform, "wayland") && wayland) ||
                                  (startsWith(platform, "xcb") && x11)))
        return nullptr;
    ::setenv("QT_QPA_PLATFORM", wayland ? "wayland" : "xcb", 1);
    return nullptr;
}

// The window icon: the small sizes a title bar, a task bar or a window
// switcher shows. Each size goes to the display server with every window,
// so the large ones (kept for the installed icon theme) stay out.
QIcon quaverlyIcon()
{
    constexpr int LARGEST_WINDOW_ICON = 64;
    QIcon icon;
    for (const AppIconImage& image : appIconImages()) {
        if (image.size > LARGEST_WINDOW_ICON)
            continue;
        QPixmap pixmap;
        if (pixmap.loadFromData(image.png.data(), uint(image.png.size()), "PNG"))
            icon.addPixmap(pixmap);
    }
    return icon;
}

// A termination signal becomes WM_QUIT on the main thread's queue, so the
// program ends the way it does when its window is closed.
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 'q';
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &byte, 1);
}

void routeTerminationSignals()
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        WinPostMsg(NULLHANDLE, WM_QUIT, 0, 0);
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

}  // namespace

bool pmInitPlatform(int& argc, char** argv)
{
    if (QApplication::instance())
        return true;
    if (const char* problem = choosePlatform()) {
        std::fprintf(stderr, "Quaverly: %s.\n", problem);
        return false;
    }
    // The desktop entry's name is the application id that task bars and
    // Wayland compositors match windows to the entry and its icon by.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUAVERLY_DESKTOP_ID));
    static QApplication* app = new QApplication(argc, argv);
    QApplication::setApplicationName("Quaverly");
    QApplication::setApplicationVersion(QStringLiteral(QUAVERLY_VERSION));
    QApplication::setWindowIcon(quaverlyIcon());
    QApplication::setQuitOnLastWindowClosed(false);
    (void)app;
    pm::loadTranslations();
    pm::installAccessibility();
    routeTerminationSignals();
    if (probeConnection) {
        xcb_disconnect(probeConnection);
        probeConnection = nullptr;
    }
    return true;
}
