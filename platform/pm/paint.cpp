// Presentation spaces over a Qt painter, and bitmaps from the program's
// resources decoded by our own reader of the OS/2 bitmap format.
#include "platform/gpi/os2_bitmap.h"
#include "platform/pm/pm_internal.h"
#include "platform/resource_table.h"

#include <QImage>
#include <QPainter>

namespace pm {
namespace {
// kept on the UI thread only
std::map<HBITMAP, QImage> g_bitmaps;
HBITMAP g_nextBitmap = 1;

// A presentation space is the window being painted; it is valid only while
// that window handles WM_PAINT.
QPainter* painterOf(HPS ps, int* height)
{
    auto w = findWindow(ps);
    if (!w || !w->painter)
        return nullptr;
    if (height)
        *height = w->widget ? w->widget->height() : 0;
    return w->painter;
}
}  // namespace
}  // namespace pm

using namespace pm;

HPS WinBeginPaint(HWND hwnd, HPS, RECTL* update)
{
    auto w = findWindow(hwnd);
    if (!w || !w->painter)
        return 0;
    if (update && w->widget)
        *update = RECTL{0, 0, w->widget->width(), w->widget->height()};
    return hwnd;
}

BOOL WinEndPaint(HPS ps)
{
    return findWindow(ps) ? TRUE : FALSE;
}

HBITMAP GpiLoadBitmap(HPS, HMODULE, ULONG id, LONG, LONG)
{
    std::optional<DecodedBitmap> decoded = decodeOs2Bitmap(findBitmapResource(id));
    if (!decoded)
        return 0;
    QImage image(decoded->width, decoded->height, QImage::Format_ARGB32);
    for (int y = 0; y < decoded->height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < decoded->width; ++x)
            line[x] = decoded->pixels[size_t(y) * decoded->width + x];
    }
    HBITMAP handle = g_nextBitmap++;
    g_bitmaps[handle] = std::move(image);
    return handle;
}

BOOL GpiDeleteBitmap(HBITMAP bitmap)
{
    return g_bitmaps.erase(bitmap) ? TRUE : FALSE;
}

BOOL WinDrawBitmap(HPS ps, HBITMAP bitmap, const RECTL*, const POINTL* dest, LONG, LONG, ULONG)
{
    int height = 0;
    QPainter* painter = painterOf(ps, &height);
    auto it = g_bitmaps.find(bitmap);
    if (!painter || it == g_bitmaps.end())
        return FALSE;
    const QImage& image = it->second;
    const LONG x = dest ? dest->x : 0;
    const LONG y = dest ? dest->y : 0;
    // Unscaled, with the bitmap's lower-left corner at the PM point.
    painter->drawImage(QPoint(x, height - (y + image.height())), image);
    return TRUE;
}
