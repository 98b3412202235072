/*
 * Builds the PM control classes (static text and group box, push button, entry field, slider, list
 * box) as Qt widgets, each paired with a ControlBehaviour that holds its widget and its text
 * rules. createControl makes both for a Window record, and defaultProcOfClass picks the class's
 * window procedure; those procedures find the behaviour again through findWindow and a
 * dynamic_cast. User actions reach the owner as WM_CONTROL or WM_COMMAND through deliver. A
 * programChanges counter is raised around changes the program makes to sliders and list boxes, so
 * those changes are not reported back as if the user made them. Text crosses as local 8-bit bytes.
 */
#include "platform/pm/controls.h"

#include "platform/pm/accessibility.h"
#include "platform/pm/drag_drop.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QToolTip>
#include <QValidator>

#include <algorithm>

namespace pm {

namespace {
// The program's bytes read with the local 8-bit codec as they stand; only the entry field's first
// text comes through here, where the other controls use programText.
QString plainText(const std::string& text)
{
    return QString::fromLocal8Bit(text.c_str());
}

// createControl sets exactly one of label and group; text() reads group whenever label is null, so
// a behaviour with neither must never exist.
struct StaticControl : ControlBehaviour {
    TextLabel* label = nullptr;
    QGroupBox* group = nullptr;
    void setText(const QString& t) override
    {
        if (label) {
            // Only a new text is news: a status line set again to the text
            // it shows is not announced again.
            const bool changed = label->text() != t;
            label->setText(t);
            // A field this text labels is named by it.
            if (QWidget* field = label->buddy())
                field->setAccessibleName(t.simplified());
            if (changed)
                tellTextChanged(label);
        }
        // The accessible name follows the new title, and a title that is blank after trimming
        // makes the box decorative again, which takes it out of the accessibility tree.
        if (group) {
            group->setTitle(t);
            nameGroupBox(group);
            markDecorative(group, t.trimmed().isEmpty());
        }
    }
    QString text() const override { return label ? label->text() : group->title(); }
};

struct ButtonControl : ControlBehaviour {
    QPushButton* button = nullptr;
    // The text as the program gave it, with its '~' mnemonic marks, so text() returns it unchanged
    // and not in Qt's '&' form.
    QString raw;
    void setText(const QString& t) override
    {
        raw = t;
        button->setText(mnemonicText(t));
    }
    QString text() const override { return raw; }
};

// The program's text is bytes (UTF-8 here), and a PM text limit counts those
// bytes; Qt's own limit counts UTF-16 units, which lets a field hold more
// bytes than the program's buffers take.
int byteLength(const QString& text)
{
    // Counts local 8-bit bytes, not characters: "é" is one UTF-16 unit but two UTF-8 bytes.
    return int(text.toLocal8Bit().size());
}

// The longest start of text within limit bytes, cut between characters.
QString fitToByteLimit(const QString& text, int limit)
{
    const QByteArray bytes = text.toLocal8Bit();
    if (bytes.size() <= limit)
        return text;
    // bytes is longer than limit here, so bytes[cut] exists; stepping back over continuation bytes
    // (10xxxxxx) puts the cut at a character's first byte. With limit 3, "abé" is 61 62 C3 A9;
    // bytes[3] is A9, so cut falls to 2 and the result is "ab".
    qsizetype cut = limit;
    while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return QString::fromLocal8Bit(bytes.left(cut));
}

// Refuses an edit that would take the text beyond the limit.
struct ByteLimitValidator : QValidator {
    int limit = 0;
    // Invalid rather than Intermediate, so the line edit turns away the whole keystroke or paste
    // that would pass the limit.
    State validate(QString& input, int&) const override
    {
        return byteLength(input) <= limit ? Acceptable : Invalid;
    }
};

struct EntryFieldControl : ControlBehaviour {
    QLineEdit* edit = nullptr;
    ByteLimitValidator* validator = nullptr;
    // The text is cut to the byte limit first, so text the program sets obeys the same limit as
    // text the user types.
    void setText(const QString& t) override { edit->setText(fitToByteLimit(t, validator->limit)); }
    QString text() const override { return edit->text(); }
    void setLimit(int limit)
    {
        validator->limit = limit;
        edit->setMaxLength(limit);  // never fewer bytes than UTF-16 units
        // A lowered limit also shortens the text already shown, cut between characters.
        if (byteLength(edit->text()) > limit)
            edit->setText(fitToByteLimit(edit->text(), limit));
    }
};

// A slider has no text; its value is the arm's position in increments.
struct SliderControl : ControlBehaviour {
    QSlider* slider = nullptr;
    // Positions set by the program are not told to the owner.
    int programChanges = 0;
    void setText(const QString&) override {}
    QString text() const override { return {}; }
};

// The list's programChanges counter sits on ListBoxWidget itself, where its signal handlers read
// it.
struct ListBoxControl : ControlBehaviour {
    ListBoxWidget* list = nullptr;
    void setText(const QString&) override {}
    QString text() const override { return {}; }
};

// nullptr for an unknown handle or a control of another kind, so a procedure ignores a message
// sent to a window of a different class.
template <typename T> T* behaviourOf(HWND hwnd)
{
    auto w = findWindow(hwnd);
    return w ? dynamic_cast<T*>(w->control.get()) : nullptr;
}
}  // namespace

// With middle elision, the text is cut in its middle to the contents width, keeping both ends of a
// long name.
QString TextLabel::shownText() const
{
    if (!elideMiddle_)
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

bool TextLabel::event(QEvent* event)
{
    // Only when elided and with no tool tip of its own: the full text shows only if it was
    // actually shortened, and the event is consumed either way.
    if (event->type() == QEvent::ToolTip && elideMiddle_ && toolTip().isEmpty()) {
        const QString shown = shownText();
        if (shown != text())
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void TextLabel::paintEvent(QPaintEvent* event)
{
    if (!elideMiddle_) {
        QLabel::paintEvent(event);
        return;
    }
    // Drawn through the style with the elided text, because QLabel's own painting would draw the
    // full text.
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

namespace {
// The item the list marks as playing: a mark beside it (the style's play or
// pause symbol), its text in bold, and what the mark means as its
// description for assistive technology. Only the item marked before is
// made plain again: its index follows it wherever the list moves it.
void setMarked(ListBoxWidget* list, QListWidgetItem* item, USHORT mark, const QString& meaning)
{
    QFont font = list->font();
    font.setBold(mark != LIM_NONE);
    item->setFont(font);
    if (mark == LIM_NONE) {
        item->setIcon(QIcon());
        item->setData(Qt::AccessibleDescriptionRole, QVariant());
        return;
    }
    const QStyle::StandardPixmap symbol = mark == LIM_PAUSED ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay;
    item->setIcon(list->style()->standardIcon(symbol, nullptr, list));
    item->setData(Qt::AccessibleDescriptionRole, meaning);
}

void markItem(ListBoxWidget* list, int index, USHORT mark, const QString& meaning)
{
    // marked is a persistent index, so it follows the item as rows are inserted or removed; when
    // the item has been deleted, itemFromIndex gives null and there is nothing to reset.
    if (list->marked.isValid())
        if (QListWidgetItem* old = list->itemFromIndex(list->marked))
            setMarked(list, old, LIM_NONE, {});
    list->marked = QPersistentModelIndex();
    // A negative index or LIM_NONE only clears the old mark; otherwise index must be a valid row,
    // which the LM_SETITEMMARK case makes sure of.
    if (index < 0 || mark == LIM_NONE)
        return;
    QListWidgetItem* item = list->item(index);
    setMarked(list, item, mark, meaning);
    list->marked = QPersistentModelIndex(list->indexFromItem(item));
}
}  // namespace

// mp1 carries the control's id in its low word and the code in its high word, and mp2 carries the
// control's handle; nothing is sent for an unknown control or one without an owner.
void notifyOwner(HWND control, USHORT code)
{
    auto w = findWindow(control);
    if (!w || !w->owner)
        return;
    deliver(w->owner, WM_CONTROL, MPFROM2SHORT(w->id, code), MPFROMLONG(control));
}

namespace {

// Draws an item as the style does, its text shortened where needed to leave
// room for its right-hand text (a track's length), drawn at the right edge.
class RightTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Items without right-hand text are drawn exactly as the style draws them.
        const QString right = index.data(ListBoxWidget::RIGHT_TEXT_ROLE).toString();
        if (right.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // The gap is two spaces. With right text 40 px wide and a space of 4 px, gap is 8 and room
        // 48: the left part ends 48 px short of the row's edge, and the right text is
        // right-aligned in the last 44 px, 4 px in from the edge.
        const int gap = item.fontMetrics.horizontalAdvance(QLatin1Char(' ')) * 2;
        const int room = item.fontMetrics.horizontalAdvance(right) + gap;
        // The whole row's background and focus, then the text short of the room.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);
        QStyleOptionViewItem left = item;
        left.rect.setRight(item.rect.right() - room);
        // The shortened part is drawn without the focus state, so it draws no focus frame of its
        // own around just the left portion.
        left.state &= ~QStyle::State_HasFocus;
        style->drawControl(QStyle::CE_ItemViewItem, &left, painter, widget);
        const QRect rightRect = item.rect.adjusted(item.rect.width() - room, 0, -gap / 2, 0);
        const bool selected = item.state & QStyle::State_Selected;
        painter->save();
        painter->setFont(item.font);
        // The pen follows the selection, so the right text has the same colour as the highlighted
        // item text.
        painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(rightRect, Qt::AlignRight | Qt::AlignVCenter, right);
        painter->restore();
    }
};

}  // namespace

// Each row is drawn by RightTextDelegate; uniform item sizes spare the view from measuring every
// row.
ListBoxWidget::ListBoxWidget(HWND hwnd, QWidget* parent) : QListWidget(parent), hwnd_(hwnd)
{
    setItemDelegate(new RightTextDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        // Only user changes are told, and LN_SELECT only while something is selected, so a change
        // that leaves nothing selected is not reported.
        if (programChanges == 0 && !selectedItems().isEmpty())
            notifyOwner(hwnd_, LN_SELECT);
    });
    connect(this, &QListWidget::itemActivated, this, [this] {
        if (programChanges == 0)
            notifyOwner(hwnd_, LN_ENTER);
    });
    // Drag events arrive at the viewport, so it accepts drops as well as the list.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

int PushButtonWidget::textRoom() const
{
    // The room the style gives the label, with a little air at its ends.
    QStyleOptionButton option;
    initStyleOption(&option);
    // The width the style gives the button's contents, less 4 px, two at each end.
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width() - 4;
}

// Shrinks the font by 0.25 pt at a time until the text without its '&' marks fits the room, but
// never below SMALLEST_TEXT_SCALE of the original size; a 10 pt font tries 9.75, 9.5 and so on,
// stopping at the first size that fits or the last one above the floor.
QFont PushButtonWidget::textFont() const
{
    QString shown = text();
    shown.remove('&');
    const int room = textRoom();
    QFont f = font();
    const double smallest = f.pointSizeF() * SMALLEST_TEXT_SCALE;
    while (QFontMetrics(f).horizontalAdvance(shown) > room && f.pointSizeF() - 0.25 >= smallest)
        f.setPointSizeF(f.pointSizeF() - 0.25);
    return f;
}

void PushButtonWidget::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QFont f = textFont();
    painter.setFont(f);
    // The option's metrics are given the shrunk font as well, so the style lays the label out with
    // the same font it is drawn in.
    option.fontMetrics = QFontMetrics(f);
    painter.drawControl(QStyle::CE_PushButton, option);
}

void ListBoxWidget::answerDragOver(QDragMoveEvent* event)
{
    const QPoint global = viewport()->mapToGlobal(event->position().toPoint());
    // The window procedure answers DM_DRAGOVER at the global point; the low word of its result is
    // the drop indicator, and only DOR_DROP lets the drag be dropped here.
    const MRESULT answer = sendDragMessage(hwnd_, DM_DRAGOVER, dragDataFrom(event->mimeData(), global));
    if (USHORT(answer & 0xFFFF) == DOR_DROP)
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListBoxWidget::dragEnterEvent(QDragEnterEvent* event)
{
    answerDragOver(event);
}

void ListBoxWidget::dragMoveEvent(QDragMoveEvent* event)
{
    answerDragOver(event);
}

void ListBoxWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    // Leaving sends nothing to the window procedure.
    event->accept();
}

void ListBoxWidget::dropEvent(QDropEvent* event)
{
    const QPoint global = viewport()->mapToGlobal(event->position().toPoint());
    DragData data = dragDataFrom(event->mimeData(), global);
    // The drop is accepted at once, and DM_DROP is queued with a copy of the data, so the window
    // procedure runs after Qt's drop handling has returned; with this list as context, the call is
    // dropped if the list is destroyed first.
    event->acceptProposedAction();
    const HWND hwnd = hwnd_;
    QMetaObject::invokeMethod(
        this, [hwnd, data] { sendDragMessage(hwnd, DM_DROP, data); }, Qt::QueuedConnection);
}

void ListBoxWidget::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu asked for by the keyboard opens at the selected entry rather than at the pointer.
    if (event->reason() == QContextMenuEvent::Keyboard)
        askForMenuFromKeyboard();
    else
        askForMenu(event->pos(), false);
}

void ListBoxWidget::askForMenu(QPoint pos, bool keyboard)
{
    // PM's point: window coordinates with y upward; the second parameter
    // says the keyboard asked, so the menu goes to this point, not the pointer.
    const int y = height() - 1 - pos.y();
    // Each coordinate goes through SHORT, so it packs into its 16-bit half of mp1 as a signed
    // value.
    WinSendMsg(hwnd_, WM_CONTEXTMENU, MPFROM2SHORT(USHORT(SHORT(pos.x())), USHORT(SHORT(y))),
               MPFROM2SHORT(0, keyboard ? TRUE : FALSE));
}

void ListBoxWidget::askForMenuFromKeyboard()
{
    // At the selected entry (the current one when none is selected), just
    // below its text's start; at the list's top-left corner when it is empty.
    QListWidgetItem* at = selectedItems().isEmpty() ? currentItem() : selectedItems().first();
    QPoint pos = viewport()->mapTo(this, QPoint(0, 0));
    if (at) {
        const QRect r = visualItemRect(at);
        pos = viewport()->mapTo(this, QPoint(r.left() + r.height() / 2, r.bottom()));
    }
    // Clamped so the point stays inside the list, even when the entry is scrolled partly out of
    // view.
    pos.setX(std::clamp(pos.x(), 0, width() - 1));
    pos.setY(std::clamp(pos.y(), 0, height() - 1));
    askForMenu(pos, true);
}

void ListBoxWidget::mousePressEvent(QMouseEvent* event)
{
    // Right-button presses and releases are swallowed so they do not change the selection; the
    // menu comes from contextMenuEvent instead.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void ListBoxWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

void ListBoxWidget::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // The menu key or Shift+F10 asks for the menu as the keyboard would.
    if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && shift)) {
        event->accept();
        askForMenuFromKeyboard();
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        // The window procedure chain decides what Delete does.
        event->accept();
        // mp1 carries the key flags in its low word and a repeat count of 1 in its high word; mp2
        // carries the virtual key in its high word.
        const USHORT flags = KC_VIRTUALKEY | (shift ? KC_SHIFT : 0);
        WinSendMsg(hwnd_, WM_CHAR, MPFROM2SHORT(flags, 1), MPFROM2SHORT(0, VK_DELETE));
        return;
    }
    QListWidget::keyPressEvent(event);
    // Enter on an item is LN_ENTER; the dialog must not take it as DID_OK.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}

// A static control answers 0 to every message.
MRESULT staticProc(HWND, ULONG, MPARAM, MPARAM)
{
    return 0;
}

MRESULT buttonProc(HWND hwnd, ULONG msg, MPARAM, MPARAM)
{
    // The click emits clicked, which delivers WM_COMMAND to the owner just as a user's click
    // would.
    if (msg == BM_CLICK)
        if (auto* b = behaviourOf<ButtonControl>(hwnd))
            b->button->click();
    return 0;
}

MRESULT entryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM)
{
    auto* e = behaviourOf<EntryFieldControl>(hwnd);
    if (!e)
        return 0;
    switch (msg) {
    case EM_SETTEXTLIMIT:
        // The new limit, in bytes, is mp1's low word.
        e->setLimit(SHORT1FROMMP(mp1));
        return TRUE;
    case EM_QUERYTEXTLIMIT:
        // setLimit makes maxLength equal to the byte limit, so this returns the limit the program
        // set.
        return MRFROMLONG(ULONG(e->edit->maxLength()));
    default:
        return 0;
    }
}

MRESULT listBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    auto* c = behaviourOf<ListBoxControl>(hwnd);
    if (!c)
        return 0;
    ListBoxWidget* list = c->list;
    // Every case below works from the count before its own change.
    const int count = list->count();
    switch (msg) {
    case LM_QUERYITEMCOUNT:
        return MRFROMLONG(ULONG(count));
    case LM_INSERTITEM: {
        // Through SHORT, LIT_END and any other negative index append, and so does an index past
        // the end: with 3 items, index 7 becomes 3.
        int index = SHORT(SHORT1FROMMP(mp1));
        if (index < 0 || index > count)
            index = count;  // LIT_END
        // Raising programChanges keeps the list's signals from telling the owner about this
        // insertion.
        ++list->programChanges;
        list->insertItem(index, QString::fromLocal8Bit(PVOIDFROMMP<const char>(mp2)));
        --list->programChanges;
        return MRFROMLONG(ULONG(index));
    }
    case LM_DELETEITEM: {
        int index = SHORT(SHORT1FROMMP(mp1));
        // An index out of range deletes nothing and returns the unchanged count.
        if (index < 0 || index >= count)
            return MRFROMLONG(ULONG(count));
        ++list->programChanges;
        const bool wasSelected = list->item(index)->isSelected();
        delete list->takeItem(index);
        // Once the selected item is gone, the selection and current row are cleared, so no other
        // item becomes selected in its place; this happens inside the bracket, so no LN_SELECT is
        // sent.
        if (wasSelected) {
            list->clearSelection();
            list->setCurrentRow(-1);
        }
        --list->programChanges;
        return MRFROMLONG(ULONG(list->count()));
    }
    case LM_DELETEALL:
        ++list->programChanges;
        list->clear();
        --list->programChanges;
        return TRUE;
    case LM_SETITEMTEXT: {
        const int index = SHORT(SHORT1FROMMP(mp1));
        if (index < 0 || index >= count || !mp2)
            return FALSE;
        ++list->programChanges;
        list->item(index)->setText(QString::fromLocal8Bit(PVOIDFROMMP<const char>(mp2)));
        --list->programChanges;
        return TRUE;
    }
    case LM_SETITEMDETAILS: {
        const int index = SHORT(SHORT1FROMMP(mp1));
        const auto* details = PVOIDFROMMP<const LISTITEMDETAILS>(mp2);
        if (index < 0 || index >= count || !details)
            return FALSE;
        ++list->programChanges;
        QListWidgetItem* item = list->item(index);
        // An unchanged value changes nothing, so repeating a detail costs no repaint.
        item->setData(ListBoxWidget::RIGHT_TEXT_ROLE,
                      QString::fromLocal8Bit(details->rightText ? details->rightText : ""));
        item->setData(Qt::ToolTipRole, QString::fromLocal8Bit(details->tip ? details->tip : ""));
        --list->programChanges;
        return TRUE;
    }
    case LM_SELECTITEM: {
        int index = SHORT(SHORT1FROMMP(mp1));
        // mp2 nonzero selects the row by making it current in the single-selection list; zero
        // deselects only that item.
        if (index < 0 || index >= count)
            return FALSE;
        // A selection made by the program notifies the owner, as on PM.
        if (mp2)
            list->setCurrentRow(index);
        else
            list->item(index)->setSelected(false);
        return TRUE;
    }
    case LM_QUERYSELECTION: {
        auto selected = list->selectedItems();
        // With nothing selected, the answer is LIT_NONE cut to 16 bits.
        if (selected.isEmpty())
            return MRFROMSHORT(USHORT(LIT_NONE));
        return MRFROMSHORT(USHORT(list->row(selected.first())));
    }
    case LM_SETITEMMARK: {
        const int index = SHORT(SHORT1FROMMP(mp1));
        const QString meaning = mp2 ? programText(PVOIDFROMMP<const char>(mp2)) : QString();
        ++list->programChanges;
        // The mark is mp1's high word; an index out of range is passed on as -1, which only clears
        // the old mark.
        markItem(list, index >= 0 && index < count ? index : -1, SHORT2FROMMP(mp1), meaning);
        --list->programChanges;
        return TRUE;
    }
    case LM_QUERYITEMTEXT: {
        // index is read unsigned, so no negative check is needed. size counts the terminator: at
        // most size - 1 bytes are copied and the count copied is returned. With size 5 and "hello
        // world", the buffer gets "hell" and a NUL, and the result is 4.
        int index = SHORT1FROMMP(mp1);
        int size = SHORT2FROMMP(mp1);
        char* buffer = PVOIDFROMMP<char>(mp2);
        if (index >= count || size <= 0 || !buffer)
            return 0;
        std::string text = list->item(index)->text().toLocal8Bit().toStdString();
        size_t n = std::min<size_t>(text.size(), size_t(size - 1));
        text.copy(buffer, n);
        buffer[n] = '\0';
        return MRFROMLONG(ULONG(n));
    }
    default:
        return 0;
    }
}

MRESULT sliderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    auto* c = behaviourOf<SliderControl>(hwnd);
    // Only the arm position counted in increments is served; any other pair of words in mp1 gets
    // 0.
    if (!c || SHORT1FROMMP(mp1) != SMA_SLIDERARMPOSITION || SHORT2FROMMP(mp1) != SMA_INCREMENTVALUE)
        return 0;
    switch (msg) {
    case SLM_QUERYSLIDERINFO:
        return MRFROMLONG(ULONG(c->slider->value()));
    case SLM_SETSLIDERINFO:
        // The arm the user holds stays under the pointer.
        if (c->slider->isSliderDown())
            return FALSE;
        ++c->programChanges;
        // The new position, in increments, is mp2.
        c->slider->setValue(int(LONGFROMMP(mp2)));
        --c->programChanges;
        return TRUE;
    default:
        return 0;
    }
}

// Literal '&' are doubled before '~' turns into '&'; in the other order the new marks would be
// doubled too. "Save ~As & Quit" becomes "Save &As && Quit".
QString mnemonicText(const QString& text)
{
    QString s = text;
    s.replace('&', "&&");
    s.replace('~', '&');
    return s;
}

// Class names without a control of their own get WinDefWindowProc.
PFNWP defaultProcOfClass(const std::string& className)
{
    if (className == WC_STATIC)
        return staticProc;
    if (className == WC_BUTTON)
        return buttonProc;
    if (className == WC_ENTRYFIELD)
        return entryFieldProc;
    if (className == WC_LISTBOX)
        return listBoxProc;
    if (className == WC_SLIDER)
        return sliderProc;
    return WinDefWindowProc;
}

// Sets w.widget and w.control for the known classes and returns true; any other class is left
// untouched and gives false.
bool createControl(Window& w, QWidget* parentWidget, const char* className, const void* ctlData)
{
    const std::string cls = className;
    const HWND hwnd = w.hwnd;
    if (cls == WC_STATIC) {
        auto c = std::make_unique<StaticControl>();
        // The low four style bits choose what kind of static control this is.
        if ((w.style & 0x000F) == SS_GROUPBOX) {
            c->group = new QGroupBox(programText(w.text), parentWidget);
            c->group->setFlat(false);
            nameGroupBox(c->group);
            markDecorative(c->group, c->group->title().trimmed().isEmpty());
            w.widget = c->group;
        } else {
            c->label = new TextLabel(parentWidget);
            c->label->setTextFormat(Qt::PlainText);  // file names are never markup
            c->label->setText(programText(w.text));
            Qt::Alignment align = Qt::AlignVCenter;
            // DT_CENTER wins over DT_RIGHT; with neither, the text is aligned left.
            if (w.style & DT_CENTER)
                align |= Qt::AlignHCenter;
            else if (w.style & DT_RIGHT)
                align |= Qt::AlignRight;
            else
                align |= Qt::AlignLeft;
            c->label->setAlignment(align);
            w.widget = c->label;
        }
        w.control = std::move(c);
        return true;
    }
    if (cls == WC_BUTTON) {
        auto c = std::make_unique<ButtonControl>();
        c->button = new PushButtonWidget(parentWidget);
        // With auto-default off, gaining focus never makes a button the default; only BS_DEFAULT
        // does.
        c->button->setAutoDefault(false);
        c->button->setDefault((w.style & BS_DEFAULT) != 0);
        // Every control takes a tab stop on this host, whatever its style
        // says, so that the keyboard reaches all of them.
        c->button->setFocusPolicy(Qt::StrongFocus);
        c->setText(programText(w.text));
        QObject::connect(c->button, &QPushButton::clicked, [hwnd] {
            // The record is looked up by handle at each click, so a click after the window is gone
            // sends nothing.
            auto self = findWindow(hwnd);
            if (self && self->owner)
                deliver(self->owner, WM_COMMAND, MPFROMSHORT(self->id),
                        MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
        });
        w.widget = c->button;
        w.control = std::move(c);
        return true;
    }
    if (cls == WC_ENTRYFIELD) {
        auto c = std::make_unique<EntryFieldControl>();
        c->edit = new QLineEdit(parentWidget);
        c->validator = new ByteLimitValidator;
        c->validator->setParent(c->edit);
        c->edit->setValidator(c->validator);
        // The limit is set before the text, so the first text is already cut to 32 bytes.
        c->setLimit(32);  // PM's default text limit, in bytes
        c->setText(plainText(w.text));
        // The field has a frame only with ES_MARGIN.
        if (!(w.style & ES_MARGIN))
            c->edit->setFrame(false);
        // Every change, also one the program makes, is EN_CHANGE.
        QObject::connect(c->edit, &QLineEdit::textChanged, [hwnd] { notifyOwner(hwnd, EN_CHANGE); });
        w.widget = c->edit;
        w.control = std::move(c);
        return true;
    }
    if (cls == WC_SLIDER) {
        auto c = std::make_unique<SliderControl>();
        const auto* data = static_cast<const SLDCDATA*>(ctlData);
        // No control data, or fewer than two increments, gives two. With 101 increments the range
        // is 0 to 100 and the page step 10.
        const int increments = data && data->usScale1Increments > 1 ? data->usScale1Increments : 2;
        c->slider = new QSlider(Qt::Horizontal, parentWidget);
        c->slider->setRange(0, increments - 1);
        c->slider->setSingleStep(1);
        c->slider->setPageStep(std::max(1, increments / 10));
        c->slider->setFocusPolicy(Qt::StrongFocus);
        // A raw pointer to the behaviour, which w.control goes on owning after the move below.
        SliderControl* self = c.get();
        QObject::connect(c->slider, &QSlider::valueChanged, [hwnd, self](int value) {
            if (self->programChanges != 0)
                return;
            // While dragging the arm tracks; a key or a click on the shaft
            // moves it to rest at once.
            const USHORT code = self->slider->isSliderDown() ? SLN_SLIDERTRACK : SLN_CHANGE;
            auto w = findWindow(hwnd);
            if (w && w->owner)
                deliver(w->owner, WM_CONTROL, MPFROM2SHORT(w->id, code), MPFROMLONG(ULONG(value)));
        });
        // Values sent while dragging were SLN_SLIDERTRACK, so the release sends the resting
        // position as SLN_CHANGE; this handler does not look at programChanges.
        QObject::connect(c->slider, &QSlider::sliderReleased, [hwnd, self] {
            auto w = findWindow(hwnd);
            if (w && w->owner)
                deliver(w->owner, WM_CONTROL, MPFROM2SHORT(w->id, SLN_CHANGE),
                        MPFROMLONG(ULONG(self->slider->value())));
        });
        w.widget = c->slider;
        w.control = std::move(c);
        return true;
    }
    if (cls == WC_LISTBOX) {
        auto c = std::make_unique<ListBoxControl>();
        c->list = new ListBoxWidget(hwnd, parentWidget);
        c->list->setFocusPolicy(Qt::StrongFocus);
        w.widget = c->list;
        w.control = std::move(c);
        return true;
    }
    return false;
}

}  // namespace pm

BOOL pmQueryGroupContents(HWND group, RECTL* rect)
{
    // Runs on the window's thread and returns what the lambda returns there.
    return pm::onWindowThread(group, [group, rect]() -> BOOL {
        const pm::WindowRef w = pm::findWindow(group);
        auto* box = w ? qobject_cast<QGroupBox*>(w->widget.data()) : nullptr;
        if (!box || !rect)
            return FALSE;
        // The group box keeps its contents margins at what its style makes
        // of its title in its font.
        const QRect inner = box->contentsRect().translated(box->pos());
        // Turned into PM's rectangle, y upward with exclusive right and top: in a parent 200 px
        // high, an inner top of 30 and bottom of 149 give yBottom 50 and yTop 170.
        const int space = pm::parentHeight(*w);
        *rect = RECTL{inner.left(), space - (inner.bottom() + 1), inner.right() + 1, space - inner.top()};
        return TRUE;
    });
}
