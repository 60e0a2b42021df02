#include "app/exposuretrace.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

class ExposureTrace : public QObject {
public:
    ExposureTrace(QObject* parent, void (*tracePoint)(const char*))
        : QObject(parent)
        , m_tracePoint(tracePoint)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            m_tracePoint("exposed");
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    void (*m_tracePoint)(const char*);
};

} // namespace

void traceFirstExposure(QWidget* window, void (*tracePoint)(const char* point))
{
    if (window->windowHandle())
        window->windowHandle()->installEventFilter(new ExposureTrace(window, tracePoint));
}
