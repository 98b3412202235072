// Message boxes: title, text, icon and buttons from the style bits; the
// answer is the pressed button's id. A box asked for on a thread without a
// message queue is shown on the main thread, which the caller waits for.
#include "platform/pm/pm_internal.h"
#include "resources/texts.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

ULONG showBoxHere(HWND owner, const std::string& text, const std::string& title, ULONG style)
{
    QMessageBox box;
    box.setTextFormat(Qt::PlainText);  // file names are never markup
    box.setText(pm::programText(text));
    box.setWindowTitle(pm::programText(title));
    if (style & MB_ERROR)
        box.setIcon(QMessageBox::Critical);
    else if ((style & 0x00F0) == MB_INFORMATION)
        box.setIcon(QMessageBox::Information);
    else if ((style & 0x00F0) == MB_WARNING)
        box.setIcon(QMessageBox::Warning);

    std::vector<std::pair<QPushButton*, ULONG>> buttons;
    auto add = [&](const char* label, QMessageBox::ButtonRole role, ULONG id) {
        buttons.emplace_back(box.addButton(pm::programText(label), role), id);
    };
    switch (style & 0x000F) {
    case MB_OKCANCEL:
        add(QT_TRANSLATE_NOOP("Quaverly", "OK"), QMessageBox::AcceptRole, MBID_OK);
        add(QT_TRANSLATE_NOOP("Quaverly", "Cancel"), QMessageBox::RejectRole, MBID_CANCEL);
        break;
    case MB_ABORTRETRYIGNORE:
        // One role for all three keeps them in PM's order: Abort, Retry, Ignore.
        add(QT_TRANSLATE_NOOP("Quaverly", "Abort"), QMessageBox::ActionRole, MBID_ABORT);
        add(QT_TRANSLATE_NOOP("Quaverly", "Retry"), QMessageBox::ActionRole, MBID_RETRY);
        add(QT_TRANSLATE_NOOP("Quaverly", "Ignore"), QMessageBox::ActionRole, MBID_IGNORE);
        box.setEscapeButton(buttons.front().first);
        break;
    default:
        add(QT_TRANSLATE_NOOP("Quaverly", "OK"), QMessageBox::AcceptRole, MBID_OK);
        break;
    }
    // The first button is the default one.
    box.setDefaultButton(buttons.front().first);
    if (QWidget* ownerWidget = pm::widgetOf(owner))
        box.setParent(ownerWidget->window(), Qt::Dialog);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    pm::runModalLoop([&] { return !box.isVisible(); });
    box.hide();  // the program is ending (WM_QUIT): the box goes with it
    for (auto& [button, id] : buttons)
        if (box.clickedButton() == button)
            return id;
    return buttons.front().second;  // closed through the frame
}

}  // namespace

ULONG WinMessageBox(HWND, HWND owner, const char* text, const char* title, ULONG, ULONG style)
{
    std::string textCopy = text ? text : "";
    std::string titleCopy = title ? title : "";
    if (pm::currentQueue())
        return showBoxHere(owner, textCopy, titleCopy, style);
    auto answer = std::make_shared<ULONG>(MBID_ERROR);
    dos::ThreadRef ui = pm::uiThread();
    if (!ui)
        return MBID_ERROR;
    dos::callOnThread(ui, [=] { *answer = showBoxHere(owner, textCopy, titleCopy, style); });
    return *answer;
}
