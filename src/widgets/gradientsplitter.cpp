/*
 * Gives a splitter custom handles that paint a gradient from white to the splitter's stop colour,
 * or from white to black while hovered. The handles read the colour from their splitter on every
 * paint. A colour change therefore only has to repaint them.
 */
#include "gradientsplitter.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QSplitterHandle>

namespace {

// 0xFF9E3E as the toolkit stores it (blue, green, red).
const QColor kSplitterColor(62, 158, 255);

class GradientHandle : public QSplitterHandle {
public:
    GradientHandle(Qt::Orientation orientation, GradientSplitter* parent)
        : QSplitterHandle(orientation, parent)
        , m_splitter(parent)
    {
        // Without WA_Hover the handle gets no hover enter or leave events, so the black highlight
        // would not follow the pointer.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect area = rect();
        const QPointF end = orientation() == Qt::Horizontal ? QPointF(area.width(), 0)
                                                            : QPointF(0, area.height());
        QLinearGradient gradient(QPointF(0, 0), end);
        gradient.setColorAt(0, Qt::white);
        gradient.setColorAt(1, underMouse() ? QColor(Qt::black) : m_splitter->gradientColorStop());
        painter.fillRect(area, gradient);
    }

    bool event(QEvent* event) override
    {
        // Hover changes only which colour paintEvent chooses, so a repaint is requested and the
        // event still goes on to the base class.
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return QSplitterHandle::event(event);
    }

private:
    GradientSplitter* m_splitter;
};

} // namespace

GradientSplitter::GradientSplitter(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent)
    , m_stop(kSplitterColor)
{
}

void GradientSplitter::setGradientColorStop(const QColor& color)
{
    m_stop = color;
    // The handles keep no copy of the colour, so an update() of each is enough to show the new
    // one.
    for (int i = 0; i < count(); ++i)
        handle(i)->update();
}

QSplitterHandle* GradientSplitter::createHandle()
{
    return new GradientHandle(orientation(), this);
}
