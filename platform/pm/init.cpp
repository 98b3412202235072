// Starting the toolkit: Qt aborts when it cannot connect to a display, and
// Quaverly says so in one line instead. A Wayland compositor is used
// natively when there is one; X11 otherwise.
#include "platform/pm/accessibility.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/start_up_tasks.h"
#include "platform/pmwin.h"
#include "resources/app_icon.h"
#include "resources/app_identity.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPixmapCache>
#include <QSocketNotifier>
#include <QSysInfo>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <png.h>
#include <string>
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

// Chooses the platform plugins to try, in order; returns why no display
// can be used, or nullptr when the toolkit may try. No display is opened
// here: the toolkit's own connection is the test (see pmInitPlatform).
// `desktop` tells whether the choice is a desktop's display (Wayland or
// X11) rather than a platform for tests or remote use.
const char* choosePlatform(bool& desktop)
{
    desktop = false;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (startsWith(platform, "offscreen") || startsWith(platform, "minimal") ||
        startsWith(platform, "vnc"))
        return nullptr;
    const bool wayland = isSet("WAYLAND_DISPLAY");
    const bool x11 = isSet("DISPLAY");
    if (!wayland && !x11)
        return "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); "
               "Quaverly needs a graphical desktop";
    // A Wayland compositor is preferred, then X11; X11 first only when asked
    // for by name. The toolkit takes the first whose display opens.
    const char* order = startsWith(platform, "xcb") && x11 ? (wayland ? "xcb;wayland" : "xcb")
                        : wayland && x11                   ? "wayland;xcb"
                        : wayland                          ? "wayland"
                                                           : "xcb";
    ::setenv("QT_QPA_PLATFORM", order, 1);
    desktop = true;
    return nullptr;
}

// While the toolkit connects: a display it cannot open ends in a fatal
// message (an abort); Quaverly says so in one line and ends instead. What
// it says on the way (a compositor that is gone before X11 is tried) is
// not the user's concern.
void whileConnecting(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type != QtFatalMsg)
        return;
    std::fputs("Quaverly: cannot open the display named by DISPLAY or WAYLAND_DISPLAY; "
               "Quaverly needs a graphical desktop.\n",
               stderr);
    std::_Exit(2);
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
    bool desktop = false;
    if (const char* problem = choosePlatform(desktop)) {
        std::fprintf(stderr, "Quaverly: %s.\n", problem);
        return false;
    }
    // The desktop entry's name is the application id that task bars and
    // Wayland compositors match windows to the entry and its icon by.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUAVERLY_DESKTOP_ID));
    // On X11 every flush through shared memory costs the main thread a second
    // wake-up for the server's completion event; the dialog is small and its
    // only repaint while a track plays is the status line once a second, so
    // plain requests serve it better. The user's own choice stands.
    ::setenv("QT_XCB_NO_MITSHM", "1", 0);
    // Reading the font configuration needs no display: it runs while the
    // toolkit loads its display plugin and connects.
    pm::startReadingFontConfiguration();
    const QtMessageHandler previousHandler = qInstallMessageHandler(whileConnecting);
    static QApplication* app = new QApplication(argc, argv);
    qInstallMessageHandler(previousHandler);
    // A desktop platform's accessibility bridge needs the session bus at the
    // first window (the platforms for tests have no bridge, and media
    // controls connect after the first paint).
    if (desktop)
        pm::startConnectingSessionBus();
    QApplication::setApplicationName("Quaverly");
    QApplication::setApplicationVersion(QStringLiteral(QUAVERLY_VERSION));
    QApplication::setWindowIcon(quaverlyIcon());
    preloadStylePixmaps();
    QApplication::setQuitOnLastWindowClosed(false);
    (void)app;
    pm::loadTranslations();
    pm::installAccessibility();
    routeTerminationSignals();
    pm::awaitFontConfiguration();
    return true;
}
