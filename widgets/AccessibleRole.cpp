// SPDX-License-Identifier: MIT
// A widget's role as we choose it, and only its shown children, for screen readers.
#include "widgets/AccessibleRole.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QWidget>

namespace {

const char roleProperty[] = "ponto_accessibleRole";

class ShownChildren : public QAccessibleWidget {
public:
    ShownChildren(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    // A combo box's value is its text; Qt's own interface gives that as
    // its name as well.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            if (const auto *box = qobject_cast<const QComboBox *>(widget()))
                return box->currentText();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return int(shown().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> children = shown();
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        return int(shown().indexOf(qobject_cast<QWidget *>(child->object())));
    }

private:
    QList<QWidget *> shown() const
    {
        QList<QWidget *> children;
        for (QObject *object : widget()->children()) {
            auto *child = qobject_cast<QWidget *>(object);
            if (child && !child->isWindow() && !child->isHidden())
                children << child;
        }
        return children;
    }
};

QAccessibleInterface *byRole(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(roleProperty);
    if (!role.isValid())
        return nullptr;
    return new ShownChildren(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
}

} // namespace

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    static const bool installed = [] {
        QAccessible::installFactory(byRole);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(roleProperty, int(role));
    // Qt may have made its own already (a label asks for its interface as
    // its text is set): dropped, so that the next question gets ours.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
    if (made && !dynamic_cast<ShownChildren *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}
