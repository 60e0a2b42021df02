#include "startuptrace.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

class ExposureTrace : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            printStartupPoint("exposed");
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

} // namespace

void traceFirstExposure(QWidget* window)
{
    if (isTracingStartup() && window->windowHandle())
        window->windowHandle()->installEventFilter(new ExposureTrace(window));
}
