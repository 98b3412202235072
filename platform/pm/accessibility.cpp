// What assistive technology (AT-SPI through Qt) learns about PM windows:
// frames and dialogs are dialogs named by their title, nameless group boxes
// are decoration and left out (as are hidden controls), and a status line is a status bar whose
// changes are told.
#include "platform/pm/accessibility.h"

#include "platform/pm/controls.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/window_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace pm {

namespace {

constexpr const char* DECORATIVE = "pmDecorative";
constexpr const char* STATUS_LINE = "pmStatusLine";

bool isDecorative(const QWidget* w)
{
    return w->property(DECORATIVE).toBool();
}

// The window's own children that a screen reader should meet, in the
// order of the tab chain's siblings (Qt's child order). A control hidden
// on purpose is not met, as it is not seen.
QList<QWidget*> presentedChildren(const QWidget* window)
{
    QList<QWidget*> children;
    for (QObject* o : window->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow() && !isDecorative(w) && !w->isHidden())
            children.append(w);
    }
    return children;
}

// A top-level PM window: a dialog with its title as name. Decorative
// children are not part of its tree.
class TopLevelAccessible : public QAccessibleWidget {
public:
    explicit TopLevelAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Dialog) {}

    int childCount() const override { return int(presentedChildren(widget()).size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> children = presentedChildren(widget());
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        return int(presentedChildren(widget()).indexOf(qobject_cast<QWidget*>(child->object())));
    }
};

// A status line: a status bar whose name is its text.
class StatusLineAccessible : public QAccessibleWidget {
public:
    explicit StatusLineAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StatusBar) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name || t == QAccessible::Value)
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("pm::WindowWidget") && widget->isWindow())
        return new TopLevelAccessible(widget);
    if (className == QLatin1String("QLabel") && widget->property(STATUS_LINE).toBool())
        return new StatusLineAccessible(static_cast<QLabel*>(widget));
    return nullptr;
}

}  // namespace

void installAccessibility()
{
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(factory);
    installed = true;
}

void markDecorative(QWidget* widget, bool decorative)
{
    widget->setProperty(DECORATIVE, decorative);
}

void markStatusLine(QWidget* widget)
{
    widget->setProperty(STATUS_LINE, true);
    if (auto* label = dynamic_cast<TextLabel*>(widget))
        label->setElidedInTheMiddle(true);
    // The interface may have been made before the mark: make it again.
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)));
}

void tellTextChanged(QWidget* widget)
{
    if (!widget->property(STATUS_LINE).toBool())
        return;
    // A status bar's new text is its new name and value; screen readers
    // present a status bar's changes when they hear of them.
    QAccessibleEvent name(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
}

}  // namespace pm

BOOL pmSetStatusLine(HWND control)
{
    QWidget* widget = pm::widgetOf(control);
    if (!qobject_cast<QLabel*>(widget))
        return FALSE;
    pm::markStatusLine(widget);
    return TRUE;
}

BOOL pmSetHelpText(HWND control, const char* text)
{
    QWidget* widget = pm::widgetOf(control);
    if (!widget || !text)
        return FALSE;
    // Qt shows a widget's tool tip also while it is disabled, and gives it
    // to assistive technology as the widget's description.
    widget->setToolTip(*text ? pm::programText(text) : QString());
    return TRUE;
}

BOOL pmSetAccessibleName(HWND control, const char* name)
{
    QWidget* widget = pm::widgetOf(control);
    if (!widget || !name)
        return FALSE;
    widget->setAccessibleName(pm::programText(name).simplified());
    return TRUE;
}
