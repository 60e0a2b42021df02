/*
 * Paints a widget with a two-colour linear gradient and an optional one-pixel frame. Each setter
 * stores its value and calls update(), so the next paintEvent uses it. A missing start colour is
 * derived from the stop colour at paint time, so it follows later changes of the stop colour.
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

QColor GradientPanel::gradientColorStart() const
{
    if (m_start.isValid())
        return m_start;
    // Mostly white, so that the panel brightens towards its start in any theme colour.
    constexpr int kWhiteShare = 80;
    // Each channel is 80% white and 20% stop colour: a stop channel of 0 gives (255*80 + 0)/100 =
    // 204, and one of 255 stays 255.
    const auto mix
        = [](int channel) { return (255 * kWhiteShare + channel * (100 - kWhiteShare)) / 100; };
    const QColor stop = m_stop.toRgb();
    return QColor(mix(stop.red()), mix(stop.green()), mix(stop.blue()));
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
    const QPointF end
        = m_orientation == Qt::Vertical ? QPointF(0, area.height()) : QPointF(area.width(), 0);
    QLinearGradient gradient(QPointF(0, 0), end);
    gradient.setColorAt(0, gradientColorStart());
    gradient.setColorAt(1, m_stop);
    painter.fillRect(area, gradient);
    if (m_frameVisible) {
        painter.setPen(m_frame);
        // The -1 adjustment keeps the right and bottom edges of the one-pixel frame inside the
        // widget.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
    }
}
