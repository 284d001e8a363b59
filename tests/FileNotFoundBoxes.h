#pragma once

#include <QApplication>
#include <QList>
#include <QMessageBox>

// The "File not found" boxes on screen.
inline QList<QMessageBox *> fileNotFoundBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(widget);
            box && box->isVisible() && box->windowTitle() == "File not found")
            boxes << box;
    return boxes;
}

// Closes the boxes; the ones deleted on close are gone when it returns.
inline void closeBoxes(const QList<QMessageBox *> &boxes)
{
    for (QMessageBox *box : boxes)
        box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
