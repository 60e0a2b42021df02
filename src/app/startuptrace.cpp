#include "startuptrace.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace {

class ExposureTrace : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::system_clock::now().time_since_epoch());
            std::printf("exposed %lld\n", static_cast<long long>(now.count()));
            std::fflush(stdout);
            deleteLater();
        }
        return false;
    }
};

} // namespace

void traceFirstExposure(QWidget* window)
{
    if (qEnvironmentVariableIsEmpty("LURIMO_STARTUP_TRACE") || !window->windowHandle())
        return;
    window->windowHandle()->installEventFilter(new ExposureTrace(window));
}
