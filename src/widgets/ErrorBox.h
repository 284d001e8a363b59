#pragma once

#include <QString>
#include <exception>
#include <utility>

class QDialog;
class QMessageBox;

// The text the error box shows for an exception message: a full stop is
// appended when the message is not empty and its last character's code is
// above that of "." ("Invalid numeric input" gains one, "x." and "(y)" do not).
QString errorBoxText(const QString &message);

// The application's title, taken from the program file's name: no folder,
// nothing from the first "." on, every character after the first in lower
// case. "/usr/bin/SlopeWise.bin" gives "Slopewise".
QString applicationTitle(const QString &programPath);

// The least width of a box whose caption the window manager's title bar
// shows whole: the caption in a bold title font plus room for the icon at
// its left and the buttons at its right.
int captionRoomWidth(const QString &caption);

// Widens a message box to at least captionRoomWidth of its caption; its
// text, icon and buttons stay as they are.
void fitCaption(QMessageBox &box);

// Shows a box application-modal until it is closed; the program's windows
// take no input meanwhile, and the window that was active before is made
// active again afterwards.
void execModal(QDialog &box);

// The message of an exception as the error box takes it: the whole message
// of our own exceptions (a NUL byte included), "Out of memory" for a failed
// allocation, what() otherwise.
QString exceptionMessage(const std::exception &error);

// Shows the error box for an exception that left an event handler: critical
// icon, one OK button, application-modal, the application's title. The
// silent kind (EAbort) is dropped; a failed allocation reads "Out of memory".
void HandleException(const std::exception &error);

// Runs an event handler where its event is dispatched: an exception that
// leaves the handler goes to HandleException, and the message loop goes on.
template <typename Handler> void dispatchEvent(Handler &&handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception &error) {
        HandleException(error);
    }
}
