#include "platform/pm/fonts.h"
#include "platform/pm/pm_internal.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QPointer>
#include <QTimer>

namespace pm {

namespace {
bool stripSuffix(std::string& face, const std::string& suffix)
{
    if (face.size() > suffix.size() &&
        face.compare(face.size() - suffix.size(), suffix.size(), suffix) == 0) {
        face.erase(face.size() - suffix.size());
        return true;
    }
    return false;
}
}  // namespace

bool parseFontNameSize(const std::string& text, FontRequest& request)
{
    size_t dot = text.find('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 >= text.size())
        return false;
    int size = 0;
    for (size_t i = 0; i < dot; ++i) {
        if (text[i] < '0' || text[i] > '9' || size > 999)
            return false;
        size = size * 10 + (text[i] - '0');
    }
    if (size == 0)
        return false;
    request = FontRequest{};
    request.pointSize = size;
    std::string face = text.substr(dot + 1);
    // Bold and Italic may come in either order after the face name.
    for (bool again = true; again;) {
        again = false;
        if (stripSuffix(face, " Bold"))
            request.bold = again = true;
        if (stripSuffix(face, " Italic"))
            request.italic = again = true;
    }
    request.face = face;
    request.serif = face == "Tms Rmn" || face == "Times New Roman" || face == "Times";
    return true;
}

QFont fontFromPresParam(const std::string& fontNameSize, double scale)
{
    FontRequest request;
    if (!parseFontNameSize(fontNameSize, request))
        return dialogFont(scale);
    // "WarpSans" and "Helvetica" are sans-serif faces, "Tms Rmn" a serif one.
    QFont font(request.serif ? "DejaVu Serif" : "DejaVu Sans");
    font.setStyleHint(request.serif ? QFont::Serif : QFont::SansSerif);
    font.setPointSizeF(request.pointSize * scale);
    font.setBold(request.bold);
    font.setItalic(request.italic);
    return font;
}

QFont dialogFont(double scale)
{
    // The system font dialog units are measured in; at 96 dpi its character
    // box is about 8 x 18 pixels, close to the one the templates were made for.
    QFont font("DejaVu Sans");
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(11 * scale);
    return font;
}

void applyPresentationFont(Window& window, const std::string& fontNameSize)
{
    window.font = fontNameSize;
    if (window.widget)
        window.widget->setFont(fontFromPresParam(fontNameSize, fontScaleOf(window)));
}

namespace {

// x^2.4 for x in [0, 1], as x^2 times the fifth root of x^2, the root by
// Newton's method from above. The maths library's pow would map its tables
// at the first contrast decision, a quarter of a megabyte of the process's
// memory at every start, for these 256 values.
constexpr double power2point4(double x)
{
    const double square = x * x;
    if (square <= 0)
        return 0;
    double root = 1;
    for (int i = 0; i < 200; ++i) {
        const double fourth = root * root * root * root;
        const double next = (4 * root + square / fourth) / 5;
        if (next >= root)
            break;
        root = next;
    }
    return square * root;
}

// Each 8-bit sRGB channel value's linear light, as WCAG defines it.
struct LinearChannels {
    double value[256];
    constexpr LinearChannels() : value{}
    {
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            value[i] = v <= 0.03928 ? v / 12.92 : power2point4((v + 0.055) / 1.055);
        }
    }
};
constexpr LinearChannels LINEAR;

double relativeLuminance(const QColor& c)
{
    return 0.2126 * LINEAR.value[c.red()] + 0.7152 * LINEAR.value[c.green()] + 0.0722 * LINEAR.value[c.blue()];
}

// Text that must stay readable: WCAG's level for normal text.
constexpr double MINIMUM_CONTRAST = 4.5;

// Sets each text role to the template's colour where that colour stands
// out from what the role's text is painted on; elsewhere the role keeps
// the palette's own text colour, which the theme made readable.
void applyReadableForeground(QWidget& widget, ULONG rgb)
{
    const QColor color((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    // Start from the inherited palette, so a changed theme is seen whole.
    widget.setPalette(QPalette());
    QPalette palette = widget.palette();
    const QColor window = paintedBackground(widget);
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::WindowText, window},
        {QPalette::ButtonText, palette.color(QPalette::Button)},
        {QPalette::Text, palette.color(QPalette::Base)},
    };
    bool changed = false;
    for (const auto& [role, background] : roles) {
        if (contrastRatio(color, background) < MINIMUM_CONTRAST)
            continue;
        for (auto group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, role, color);
        changed = true;
    }
    if (changed)
        widget.setPalette(palette);
}

// Decides again once the theme has changed while the window is open: the
// widget hears of it as a change of its palette (or of the application's),
// and decides once the change has reached every widget.
constexpr const char* KEEPS_FOREGROUND = "pmKeepsForeground";

struct ForegroundKeeper : QObject {
    HWND hwnd;
    bool applying = false;  // the keeper's own palette change is no news
    bool pending = false;
    ForegroundKeeper(QWidget* widget, HWND window) : QObject(widget), hwnd(window)
    {
        widget->installEventFilter(this);
    }
    void apply(QWidget& widget, ULONG rgb)
    {
        applying = true;
        applyReadableForeground(widget, rgb);
        applying = false;
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        const bool themeChanged = event->type() == QEvent::ApplicationPaletteChange ||
                                  event->type() == QEvent::PaletteChange;
        if (themeChanged && !applying && !pending) {
            pending = true;
            QTimer::singleShot(0, this, [this] {
                pending = false;
                const WindowRef w = findWindow(hwnd);
                if (w && w->widget && w->foreground)
                    apply(*w->widget, *w->foreground);
            });
        }
        return false;
    }
};

}  // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor paintedBackground(const QWidget& widget)
{
    const QWidget* w = &widget;
    while (!w->isWindow() && !w->autoFillBackground() && w->parentWidget())
        w = w->parentWidget();
    return w->palette().color(w->backgroundRole());
}

void applyForeground(Window& window, ULONG rgb)
{
    window.foreground = rgb;
    if (!window.widget)
        return;
    // Only the keeper itself is ever stored under this name.
    auto* keeper = static_cast<ForegroundKeeper*>(window.widget->property(KEEPS_FOREGROUND).value<QObject*>());
    if (!keeper) {
        keeper = new ForegroundKeeper(window.widget, window.hwnd);
        window.widget->setProperty(KEEPS_FOREGROUND, QVariant::fromValue<QObject*>(keeper));
    }
    keeper->apply(*window.widget, rgb);
}

}  // namespace pm
