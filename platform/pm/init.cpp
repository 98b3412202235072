// Starting the toolkit, after making sure a display can be reached: Qt
// aborts when it cannot connect, and Quaverly says so in one line instead.
// A Wayland compositor is used natively when there is one; X11 otherwise.
#include "platform/pm/accessibility.h"
#include "platform/pmwin.h"
#include "resources/app_icon.h"
#include "resources/app_identity.h"

#include <QApplication>
#include <QIcon>
#include <QFileInfo>
#include <QImage>
#include <QFile>
#include <QSysInfo>
#include <QPixmapCache>
#include <QDateTime>
#include <QPixmap>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <netdb.h>
#include <png.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

bool socketAccepts(int family, const sockaddr* address, socklen_t length)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, address, length) == 0;
    ::close(fd);
    return ok;
}

// Whether the X server named by DISPLAY ([host]:number[.screen]) takes
// connections: its socket accepts one. No X request is made, so this costs
// a connect instead of a second display connection, and the server does
// not count it as a client (a server whose last client leaves resets).
bool x11Reachable()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    const std::string name = display;
    const size_t colon = name.rfind(':');
    if (colon == std::string::npos || colon + 1 >= name.size())
        return false;
    const std::string host = name.substr(0, colon);
    const std::string number = name.substr(colon + 1, name.find('.', colon) - colon - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
        number.size() > 5)
        return false;
    if (host.empty() || host == "unix") {
        // The abstract socket first, as the X libraries try it, then the file.
        const std::string path = "/tmp/.X11-unix/X" + number;
        for (const bool abstract : {true, false}) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + (abstract ? 1 : 0), path.c_str(), path.size());
            const socklen_t length =
                socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
            if (socketAccepts(AF_UNIX, reinterpret_cast<sockaddr*>(&address), length))
                return true;
        }
        if (host == "unix")
            return false;
    }
    if (host.size() > 0 && host[0] == '/')
        return true;  // a launcher's socket path: the toolkit finds out itself
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(6000 + std::stoi(number));
    if (::getaddrinfo(host.empty() ? "localhost" : host.c_str(), port.c_str(), &hints, &found) != 0)
        return false;
    bool ok = false;
    for (addrinfo* a = found; a && !ok; a = a->ai_next)
        ok = socketAccepts(a->ai_family, a->ai_addr, a->ai_addrlen);
    ::freeaddrinfo(found);
    return ok;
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
// switcher shows, made from plain pixels. Each size goes to the display
// server with every window, so the large ones (kept for the installed icon
// theme) are not linked in.
QIcon quaverlyIcon()
{
    QIcon icon;
    for (const AppIconImage& image : appIconImages()) {
        const QImage pixels(reinterpret_cast<const uchar*>(image.argb.data()), image.size,
                            image.size, image.size * 4, QImage::Format_ARGB32);
        icon.addPixmap(QPixmap::fromImage(pixels));
    }
    return icon;
}

// A PNG file from the toolkit's resources, decoded by libpng (which the
// toolkit itself links). The toolkit's own reader, even when told the
// format, first scans the image-format plugins and loads each to let it
// claim the image.
QImage decodePng(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.constData(), size_t(bytes.size())))
        return {};
    // BGRA bytes are ARGB32 words on a little-endian machine; the toolkit's
    // ARGB32 is not premultiplied, nor is libpng's output.
    png.format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage image(int(png.width), int(png.height), QImage::Format_ARGB32);
    if (image.isNull() ||
        !png_image_finish_read(&png, nullptr, image.bits(), png_int_32(image.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        return {};
    }
    return image;
}

// Bytes of a value as the toolkit's pixmap cache keys spell them: each byte
// in memory order, low hex digit first.
template <typename T> QString cacheKeyHex(T value)
{
    static const char digits[] = "0123456789abcdef";
    QString text;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (size_t i = 0; i < sizeof value; ++i) {
        text += QLatin1Char(digits[bytes[i] & 0xf]);
        text += QLatin1Char(digits[bytes[i] >> 4]);
    }
    return text;
}

// The Fusion style paints each group box frame from a PNG in the toolkit's
// resources, which it loads by file name through the pixmap cache: a miss
// loads every image-format plugin (GIF, ICO, JPEG, SVG with its libraries)
// at the first paint. The cache gets the image first, decoded without
// plugins, under the key the loader looks up (file, time, size, kind).
// Should the key ever differ, the style loads the image itself as before.
void preloadStylePixmaps()
{
    const QString path = QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");
    const QFileInfo info(path);
    if (!info.exists())
        return;
    const QImage image = decodePng(path);
    if (image.isNull())
        return;
    const QString key = QStringLiteral("qt_pixmap") + info.absoluteFilePath() +
                        cacheKeyHex(uint(info.lastModified().toSecsSinceEpoch())) +
                        cacheKeyHex(quint64(info.size())) + cacheKeyHex(uint(0) /* a pixmap */);
    QPixmapCache::insert(key, QPixmap::fromImage(image));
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
    preloadStylePixmaps();
    QApplication::setQuitOnLastWindowClosed(false);
    (void)app;
    pm::installAccessibility();
    routeTerminationSignals();
    return true;
}
