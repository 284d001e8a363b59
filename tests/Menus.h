#pragma once

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

// The window shown and activated, as at start-up.
inline void showActive(QWidget &window)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// The menu key as the window system sends it to the focused control: a
// context menu request from the keyboard.
inline void sendMenuKey(QWidget *control)
{
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5),
                          control->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(control, &key);
}

// Runs `request`; the first menu that pops up while it runs goes to
// `inMenu`, which looks at it and closes it or acts in it.
inline void whenMenuOpens(const std::function<void()> &request,
                          const std::function<void(QMenu &)> &inMenu)
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll.stop();
        inMenu(*menu);
    });
    poll.start(5);
    request();
}
