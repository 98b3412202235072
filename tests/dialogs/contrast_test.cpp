// Texts stay readable under the user's theme: a colour from a dialog
// template is kept where it stands out from the background actually
// painted (4.5:1, as WCAG asks of normal text), else the theme's text colour
// is used. Checked on what the dialogs paint, under a dark and a light
// palette, and when the theme changes while a dialog is open.
#include "dialog_fixture.h"

#include "platform/pm/pm_internal.h"
#include "playlist/playlist_store.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPalette>

#include <cmath>

namespace {

double luminance(QColor c)
{
    auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A dark theme as GTK's Adwaita dark paints it.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(49, 49, 49), text(238, 238, 236), base(45, 45, 45), button(60, 60, 60);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, text);
    }
    return p;
}

// The colour the text of every shown static text and group title in the
// window is painted in, with the window's background under it.
struct PaintedText {
    QString what;
    QColor text;
    QColor background;
};

// Renders the window and takes, for each static text and group box, the
// pixel that stands out most from the background at its corner: the
// strongest stroke of its text.
std::vector<PaintedText> paintedTexts(QWidget* window)
{
    const QImage image = window->grab().toImage();
    std::vector<PaintedText> found;
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const bool isText = qobject_cast<QLabel*>(child) != nullptr;
        auto* group = qobject_cast<QGroupBox*>(child);
        if (!child->isVisible() || (!isText && !(group && !group->title().trimmed().isEmpty())))
            continue;
        // A group's title stands in the top line of its box, left of centre.
        QRect r = child->geometry();
        if (group)
            r = QRect(r.left() + 2, r.top(), r.width() / 2, QFontMetrics(group->font()).height());
        const QColor background = image.pixelColor(r.left() + 1, r.top() + 1);
        QColor strongest = background;
        for (int y = r.top(); y <= r.bottom() && y < image.height(); ++y)
            for (int x = r.left(); x <= r.right() && x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (contrast(c, background) > contrast(strongest, background))
                    strongest = c;
            }
        const QString what = isText ? qobject_cast<QLabel*>(child)->text() : group->title();
        if (!what.trimmed().isEmpty())
            found.push_back({what, strongest, background});
    }
    return found;
}

void expectReadable(HWND dialog)
{
    const auto texts = paintedTexts(gui::widget(dialog));
    EXPECT_GE(texts.size(), 2u);
    for (const PaintedText& t : texts)
        EXPECT_GE(contrast(t.text, t.background), 4.5)
            << "\"" << t.what.toStdString() << "\": " << t.text.name().toStdString() << " on "
            << t.background.name().toStdString();
}

}  // namespace

class ContrastTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        light = QApplication::palette();
    }
    void TearDown() override
    {
        QApplication::setPalette(light);
        // The keepers decide again on a queued call: it has run before the next test.
        EXPECT_TRUE(gui::waitUntilPostedHandled());
        DialogTest::TearDown();
    }
    QPalette light;
};

// The program's contrast, from its own table of linear channel values, is
// the WCAG formula's for every channel value of each primary and of grey.
TEST(ContrastRatio, AgreesWithTheFormulaForEveryChannelValue)
{
    for (int v = 0; v < 256; ++v) {
        SCOPED_TRACE(v);
        for (const QColor colour : {QColor(v, 0, 0), QColor(0, v, 0), QColor(0, 0, v), QColor(v, v, v)}) {
            for (const QColor against : {QColor(Qt::black), QColor(Qt::white)}) {
                const double expected = contrast(colour, against);
                EXPECT_NEAR(pm::contrastRatio(colour, against), expected, expected * 1e-13);
            }
        }
    }
}

TEST_F(ContrastTest, UnderADarkThemeEveryStaticTextIsReadable)
{
    QApplication::setPalette(darkPalette());
    withMainDialog([this] {
        expectReadable(hwndMain);
        addEntry("track.mp3", "", dir.path() + "/");
        select(0);
        withEachOwnedDialog([](ULONG, QWidget* w) { expectReadable(pm::hwndOfWidget(w)); });
    });
}

TEST_F(ContrastTest, UnderALightThemeTheTemplatesBlackStaysBlack)
{
    withMainDialog([] {
        for (ULONG id : {ID_PLAYLISTGROUP, ID_STATUS, ID_FILENAME, ID_SONGNAME}) {
            QWidget* w = gui::item(hwndMain, id);
            EXPECT_EQ(w->palette().color(w->foregroundRole()), QColor(0, 0, 0)) << id;
        }
        expectReadable(hwndMain);
    });
}

TEST_F(ContrastTest, ATextStaysReadableWhenTheThemeChangesWhileTheDialogIsOpen)
{
    withMainDialog([this] {
        QWidget* status = gui::item(hwndMain, ID_STATUS);
        QApplication::setPalette(darkPalette());
        EXPECT_TRUE(gui::waitUntil([status] {
            return contrast(status->palette().color(QPalette::WindowText), QColor(49, 49, 49)) >= 4.5;
        }));
        expectReadable(hwndMain);
        QApplication::setPalette(light);
        EXPECT_TRUE(gui::waitUntil([status] {
            return status->palette().color(QPalette::WindowText) == QColor(0, 0, 0);
        })) << "black is not used again under the light theme";
        expectReadable(hwndMain);
    });
}
