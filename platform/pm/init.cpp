// Starting the toolkit, after making sure a display can be reached: Qt
// aborts when it cannot connect, and Quaverly says so in one line instead.
#include "platform/pmwin.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

bool startsWith(const char* text, const char* prefix)
{
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Why no display can be used, or nullptr when one can. The test connection
// stays open until the toolkit has its own: an X server without other
// clients resets itself when its last client leaves, which costs tens of
// milliseconds at start-up.
xcb_connection_t* probeConnection = nullptr;

const char* displayProblem()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (startsWith(platform, "offscreen") || startsWith(platform, "minimal") ||
        startsWith(platform, "vnc"))
        return nullptr;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "no display found (DISPLAY is not set); Quaverly needs a graphical desktop";
    int screen = 0;
    probeConnection = xcb_connect(display, &screen);
    if (xcb_connection_has_error(probeConnection) != 0) {
        xcb_disconnect(probeConnection);
        probeConnection = nullptr;
        return "cannot open the display named by DISPLAY; Quaverly needs a graphical desktop";
    }
    return nullptr;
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
    if (const char* problem = displayProblem()) {
        std::fprintf(stderr, "Quaverly: %s.\n", problem);
        return false;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    static QApplication* app = new QApplication(argc, argv);
    QApplication::setApplicationName("Quaverly");
    QApplication::setQuitOnLastWindowClosed(false);
    (void)app;
    routeTerminationSignals();
    if (probeConnection) {
        xcb_disconnect(probeConnection);
        probeConnection = nullptr;
    }
    return true;
}
