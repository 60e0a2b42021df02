#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <functional>

// Sees every showing of a window of type Window while the watcher lives, and hands the window to
// onShown from the event loop that shows it (the window's own exec(), for a modal dialog), so
// that the test can look at it, act inside its loop and close it.
template <typename Window> class ShownWatcher : public QObject {
public:
    explicit ShownWatcher(std::function<void(Window*)> onShown)
        : m_onShown(std::move(onShown))
    {
        qApp->installEventFilter(this);
    }
    ~ShownWatcher() override { qApp->removeEventFilter(this); }

    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A spontaneous showing is the desktop's (a restore), not the program's.
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            if (auto* window = qobject_cast<Window*>(watched)) {
                ++m_count;
                QTimer::singleShot(0, window, [this, window] { m_onShown(window); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(Window*)> m_onShown;
    int m_count = 0;
};
