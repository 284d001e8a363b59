/*
 * Watches the X11 events of the application for a close request to the main window and, while a
 * modal window is active, ends the program itself. The filter looks up two atoms once when it is
 * built, then compares each client message with them. Whatever it does not take goes on to Qt
 * unchanged.
 */
#include "app/CloseRequests.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {
xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    // The 0 has the server create a name it does not know yet.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    // A failed request gives no reply; the atom is then XCB_ATOM_NONE.
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// Lives as a child of the main window, so that it goes with the window.
class CloseRequestFilter : public QObject, public QAbstractNativeEventFilter
{
  public:
    CloseRequestFilter(QWidget &window, xcb_connection_t *connection)
        : QObject(&window), m_window(window), m_protocols(atomNamed(connection, "WM_PROTOCOLS")),
          m_deleteWindow(atomNamed(connection, "WM_DELETE_WINDOW"))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks events sent by another client, as a window manager's request is: 0xA1
        // & 0x7f gives 33, XCB_CLIENT_MESSAGE.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *client = static_cast<const xcb_client_message_event_t *>(message);
        if (client->format != 32 || client->type != m_protocols ||
            client->data.data32[0] != m_deleteWindow ||
            client->window != static_cast<xcb_window_t>(m_window.winId()))
            return false;
        // Without a modal window Qt delivers the request to the window,
        // which closes and, being the last window, ends the program.
        if (!QApplication::activeModalWidget())
            return false;
        QCoreApplication::exit(0);
        // True keeps the message from Qt's own handling.
        return true;
    }

  private:
    QWidget &m_window;
    xcb_atom_t m_protocols;
    xcb_atom_t m_deleteWindow;
};
} // namespace

void endProgramOnCloseRequest(QWidget &mainWindow)
{
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    // The window owns the filter as its parent; the filter's destructor also takes it off the
    // application.
    new CloseRequestFilter(mainWindow, x11->connection());
}
