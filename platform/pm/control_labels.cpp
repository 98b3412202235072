// Accessible names for a dialog's fields, from the texts around them: PM
// dialogs have no label records, only static texts placed above the field
// they describe and group boxes drawn around related controls.
#include "platform/pm/accessibility.h"
#include "platform/pm/pm_internal.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <climits>

namespace pm {

namespace {

// The innermost group box around the rectangle's centre, or nullptr.
QGroupBox* groupAround(const QList<QGroupBox*>& groups, const QRect& r)
{
    QGroupBox* best = nullptr;
    long bestArea = LONG_MAX;
    for (QGroupBox* g : groups) {
        const long area = long(g->width()) * g->height();
        if (g->geometry().contains(r.center()) && area < bestArea) {
            best = g;
            bestArea = area;
        }
    }
    return best;
}

bool overlapsHorizontally(const QRect& a, const QRect& b)
{
    return a.left() <= b.right() && b.left() <= a.right();
}

}  // namespace

QString accessibleText(const QString& shown)
{
    QString s = shown;
    s.remove('&');
    return s.simplified();
}

void nameGroupBox(QGroupBox* group)
{
    group->setAccessibleName(accessibleText(group->title()));
}

void labelControls(HWND dialog)
{
    QWidget* window = widgetOf(dialog);
    if (!window)
        return;
    QList<QWidget*> fields;
    QList<QLabel*> labels;
    QList<QGroupBox*> groups;
    for (QObject* o : window->children()) {
        if (auto* g = qobject_cast<QGroupBox*>(o)) {
            groups.append(g);
        } else if (auto* l = qobject_cast<QLabel*>(o)) {
            const WindowRef rec = findWindow(hwndOfWidget(l));
            if (rec && (rec->style & DT_MNEMONIC))
                labels.append(l);
        } else if (qobject_cast<QLineEdit*>(o) || qobject_cast<QAbstractItemView*>(o)) {
            fields.append(static_cast<QWidget*>(o));
        }
    }
    for (QWidget* field : fields) {
        const QRect f = field->geometry();
        QGroupBox* group = groupAround(groups, f);
        QLabel* label = nullptr;
        int gap = INT_MAX;
        for (QLabel* l : labels) {
            const QRect r = l->geometry();
            const int g = f.top() - r.bottom();
            if (g >= -r.height() / 2 && g < gap && r.center().y() < f.top() &&
                overlapsHorizontally(r, f) && groupAround(groups, r) == group) {
                label = l;
                gap = g;
            }
        }
        if (label) {
            // The labelled-by relation; the name follows the label's text.
            label->setBuddy(field);
            field->setAccessibleName(accessibleText(label->text()));
        } else if (group && !group->title().trimmed().isEmpty()) {
            field->setAccessibleName(accessibleText(group->title()));
        }
    }
}

}  // namespace pm
