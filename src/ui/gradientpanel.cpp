/*
 * Fills the whole widget with a linear gradient from a start to a stop colour, horizontal or
 * vertical, with an optional one-pixel frame. Each setter stores its value and calls update(), so
 * several changes lead to one repaint.
 */
#include "gradientpanel.h"

#include <QLinearGradient>
#include <QPainter>

GradientPanel::GradientPanel(QWidget* parent)
    : QWidget(parent)
{
    // Every pixel is painted here, so Qt need not clear the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientPanel::setGradientColors(const QColor& start, const QColor& stop)
{
    m_start = start;
    m_stop = stop;
    update();
}

void GradientPanel::setGradientColorStop(const QColor& stop) { setGradientColors(m_start, stop); }

void GradientPanel::setGradientOrientation(Qt::Orientation orientation)
{
    m_orientation = orientation;
    update();
}

void GradientPanel::setFrameColor(const QColor& color)
{
    m_frame = color;
    update();
}

void GradientPanel::setFrameVisible(bool visible)
{
    m_frameVisible = visible;
    update();
}

void GradientPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect();
    // For a 200x40 widget the end point is (200, 0) when horizontal and (0, 40) when vertical.
    const QPointF end
        = m_orientation == Qt::Vertical ? QPointF(0, area.height()) : QPointF(area.width(), 0);
    QLinearGradient gradient(QPointF(0, 0), end);
    gradient.setColorAt(0, m_start);
    gradient.setColorAt(1, m_stop);
    painter.fillRect(area, gradient);
    if (m_frameVisible) {
        painter.setPen(m_frame);
        // Shrunk by one because drawRect with a one-pixel pen covers width+1 by height+1 pixels;
        // otherwise the right and bottom lines would fall outside the widget.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
    }
}
