#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Acts on the next application-modal window once its nested event loop runs:
// `act` looks at the window and closes it. The watcher lives on the test's
// stack, so a window that never shows leaves no timer behind for later tests.
class ModalWatcher
{
  public:
    explicit ModalWatcher(std::function<void(QWidget *)> act) : m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            m_timer.stop();
            ++m_seen;
            m_act(modal);
        });
        m_timer.start(5);
    }

    // How many modal windows the watcher has acted on (0 or 1).
    int seen() const { return m_seen; }

  private:
    std::function<void(QWidget *)> m_act;
    QTimer m_timer;
    int m_seen = 0;
};
