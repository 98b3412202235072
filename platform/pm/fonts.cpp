#include "platform/pm/fonts.h"
#include "platform/pm/pm_internal.h"

#include <QFont>
#include <QPalette>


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

QFont fontFromPresParam(const std::string& fontNameSize)
{
    FontRequest request;
    if (!parseFontNameSize(fontNameSize, request))
        return dialogFont();
    // "WarpSans" and "Helvetica" are sans-serif faces, "Tms Rmn" a serif one.
    QFont font(request.serif ? "DejaVu Serif" : "DejaVu Sans");
    font.setStyleHint(request.serif ? QFont::Serif : QFont::SansSerif);
    font.setPointSize(request.pointSize);
    font.setBold(request.bold);
    font.setItalic(request.italic);
    return font;
}

QFont dialogFont()
{
    // The system font dialog units are measured in; at 96 dpi its character
    // box is about 8 x 18 pixels, close to the one the templates were made for.
    QFont font("DejaVu Sans");
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(11);
    return font;
}

void applyPresentationFont(Window& window, const std::string& fontNameSize)
{
    window.font = fontNameSize;
    if (window.widget)
        window.widget->setFont(fontFromPresParam(fontNameSize));
}

void applyForeground(Window& window, ULONG rgb)
{
    window.foreground = rgb;
    if (!window.widget)
        return;
    QPalette palette = window.widget->palette();
    const QColor color((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    window.widget->setPalette(palette);
}

}  // namespace pm
