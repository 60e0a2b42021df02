/*
 * Holds back an action until a window's native surface is first exposed, using a filter that
 * deletes itself afterwards. When the widget has no native window yet, the action is posted to the
 * event loop instead.
 */
#include "firstexposure.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

class ExposureWatch : public QObject {
public:
    ExposureWatch(QObject* parent, std::function<void()> action)
        : QObject(parent)
        , m_action(std::move(action))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Expose events also arrive when a window becomes hidden, so isExposed() picks out the
        // real showing.
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            // The filter is removed before the action runs, so the action fires at most once even
            // if it triggers another expose.
            watched->removeEventFilter(this);
            m_action();
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

void onFirstExposure(QWidget* window, std::function<void()> action)
{
    if (QWindow* handle = window->windowHandle())
        handle->installEventFilter(new ExposureWatch(window, std::move(action)));
    else
        QTimer::singleShot(0, window, std::move(action));
}
