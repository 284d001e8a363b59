#pragma once

#include <QAccessible>
#include <QAccessibleWidget>

// Makes a screen reader see every widget of type Widget in the given role
// (a plot as an image, a window as a window). Call it before the first
// accessibility event, which makes Qt look up and keep the widgets'
// interfaces; the factory is installed once.
template <typename Widget, QAccessible::Role role> void installAccessibleRole()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString &, QObject *object) -> QAccessibleInterface * {
            if (auto *widget = dynamic_cast<Widget *>(object))
                return new QAccessibleWidget(widget, role);
            return nullptr;
        });
        return true;
    }();
    (void)installed;
}
