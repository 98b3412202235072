// The floor: a minimal Qt 6 Widgets program showing one dialog.
#include "shown_probe.h"

#include <QDialog>
#include <QLabel>
#include <QWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle("Minimal");
    new QLabel("A dialog", &dialog);
    dialog.resize(540, 500);
    reportWhenShown("Minimal", [&] { dialog.accept(); });
    dialog.exec();
    return 0;
}
