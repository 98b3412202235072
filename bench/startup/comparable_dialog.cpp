// The comparable floor: a plain Qt 6 Widgets dialog with the controls of
// Quaverly's main dialog, at the same pixel places (96 dpi; compare with
// QUAVERLY_BENCH_WIDGETS=1, see shown_probe.h) and in the same fonts, with a
// window icon made of plain pixels and, when a session bus is announced, a
// connection to it after the first paint, as Quaverly makes for its media
// controls. It shows what any program with this window costs, so Quaverly's
// start-up and first paint can be held against it.
#include "shown_probe.h"

#include <QDBusConnection>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>

#include <cstdlib>

namespace {

// The text faces Quaverly maps its template fonts to, asked for the way it
// asks (family, style hint, point size, weight): "WarpSans" and "Helvetica"
// to a sans-serif face, "Tms Rmn" to a serif one. The main dialog's
// template asks for "9.WarpSans Bold", "10.Tms Rmn" and "12.Tms Rmn", and
// the dialog itself has the 11-point sans-serif system font.
QFont face(bool serif, int points, bool bold)
{
    QFont font(serif ? "DejaVu Serif" : "DejaVu Sans");
    font.setStyleHint(serif ? QFont::Serif : QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(false);
    return font;
}

// Black text, as the template's colour presentation parameter asks.
void blackText(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    widget->setPalette(palette);
}

QLabel* label(QDialog* dialog, const char* text, QRect place, QFont font, Qt::Alignment alignment)
{
    auto* item = new QLabel(QString::fromUtf8(text), dialog);
    item->setGeometry(place);
    item->setFont(font);
    item->setAlignment(alignment | Qt::AlignVCenter);
    blackText(item);
    return item;
}

QGroupBox* groupBox(QDialog* dialog, const char* title, QRect place)
{
    auto* box = new QGroupBox(QString::fromUtf8(title), dialog);
    box->setGeometry(place);
    return box;
}

void slider(QDialog* dialog, QRect place)
{
    auto* item = new QSlider(Qt::Horizontal, dialog);
    item->setGeometry(place);
    item->setEnabled(false);
}

void button(QDialog* dialog, const char* text, QPoint place, bool enabled)
{
    auto* item = new QPushButton(QString::fromUtf8(text), dialog);
    item->setGeometry(QRect(place, QSize(92, 31)));
    item->setFont(face(true, 10, false));
    item->setEnabled(enabled);
}

// Four small sizes made from plain pixels, so no image-format plugin loads.
QIcon plainIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QImage pixels(size, size, QImage::Format_ARGB32);
        pixels.fill(QColor(0x20, 0x40, 0x90));
        icon.addPixmap(QPixmap::fromImage(pixels));
    }
    return icon;
}

void connectSessionBus()
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return;
    QDBusConnection::sessionBus().isConnected();
}

// Queues the bus connection behind the dialog's first paint and its flush.
class AfterFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(qApp, connectSessionBus, Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(plainIcon());
    QDialog dialog;
    // As long as Quaverly's title, "Quaverly v0.5".
    dialog.setWindowTitle("Comparable v0");
    dialog.setFont(face(false, 11, false));
    dialog.setFixedSize(540, 537);

    QGroupBox* playlist = groupBox(&dialog, " Playlist / files", {22, 66, 492, 321});
    playlist->setFont(face(false, 9, true));
    blackText(playlist);
    groupBox(&dialog, "", {0, 497, 540, 40});
    groupBox(&dialog, "", {22, 0, 492, 60});
    label(&dialog, "No file selected", {34, 16, 474, 22}, face(true, 12, false), Qt::AlignLeft);
    label(&dialog, "No songname entered", {36, 38, 486, 18}, face(false, 9, true), Qt::AlignLeft);
    label(&dialog, "Comparable v0 - (c) 2026 the Quaverly developers, free software", {6, 513, 530, 20},
          face(false, 9, true), Qt::AlignHCenter);
    // The transport row: elapsed time, position, length, volume.
    label(&dialog, "", {22, 468, 64, 22}, face(false, 9, true), Qt::AlignRight);
    slider(&dialog, {90, 465, 212, 27});
    label(&dialog, "", {306, 468, 64, 22}, face(false, 9, true), Qt::AlignLeft);
    slider(&dialog, {426, 465, 88, 27});
    auto* list = new QListWidget(&dialog);
    list->setGeometry(40, 86, 464, 285);

    button(&dialog, "Play list", {38, 401}, false);
    button(&dialog, "Stop", {130, 401}, false);
    button(&dialog, "Randomize", {222, 401}, false);
    button(&dialog, "Edit", {314, 401}, false);
    button(&dialog, "Settings...", {406, 401}, true);
    button(&dialog, "Play file", {38, 432}, false);
    button(&dialog, "Next", {130, 432}, false);
    button(&dialog, "Prev", {222, 432}, false);
    button(&dialog, "Add file(s)", {314, 432}, true);
    button(&dialog, "Remove", {406, 432}, false);
    list->setFocus();

    dialog.installEventFilter(new AfterFirstPaint(&dialog));
    reportWhenShown("Comparable v0", [&] { dialog.accept(); });
    dialog.exec();
    return 0;
}
