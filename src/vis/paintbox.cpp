#include "paintbox.h"

#include "draw/bitmap.h"
#include "draw/colorref.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The device pixels that show one frame pixel: the ratio's whole part, so that every frame pixel
// is an equal square at 1.25 or 1.5 as at 2, never a mix of one and two device pixels.
int wholePixelScale(qreal deviceRatio)
{
    return std::max(1, static_cast<int>(std::floor(deviceRatio + 1e-6)));
}

bool isWhole(qreal deviceRatio)
{
    return std::abs(deviceRatio - wholePixelScale(deviceRatio)) < 1e-6;
}

} // namespace

PaintBox::PaintBox(int width, int height, QWidget* parent)
    : QWidget(parent)
    , m_image(width, height, QImage::Format_ARGB32_Premultiplied)
{
    setFixedSize(width, height);
    m_image.fill(Qt::transparent);
}

void PaintBox::copyFrom(const Bitmap& source, int x, int y, int width, int height)
{
    // The rectangle that lies inside the surface and inside the source (whose top-left corner
    // lands at x, y), in 64 bits so that no coordinate overflows.
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min<std::int64_t>(
        { std::int64_t { x } + std::min(width, source.width()), m_image.width() });
    const std::int64_t bottom = std::min<std::int64_t>(
        { std::int64_t { y } + std::min(height, source.height()), m_image.height() });
    if (right <= left || bottom <= top)
        return;

    const auto columns = static_cast<int>(right - left);
    const auto sourceLeft = static_cast<int>(left - x);
    for (auto row = static_cast<int>(top); row < bottom; ++row) {
        const ColorRef* from = source.scanLine(row - y) + sourceLeft;
        auto* to = reinterpret_cast<std::uint32_t*>(m_image.scanLine(row)) + left;
        for (int column = 0; column < columns; ++column)
            to[column] = argbFromColorRef(from[column]);
    }
    m_hasFrame = true;
    const QRect changed(
        static_cast<int>(left), static_cast<int>(top), columns, static_cast<int>(bottom - top));
    // At a fractional scale the frame is shown smaller than the surface, so what lies around it
    // must be painted beneath.
    if (changed == rect())
        setCovered(isWhole(devicePixelRatioF()));
    update(changed);
}

void PaintBox::clearFrame()
{
    m_image.fill(Qt::transparent);
    m_hasFrame = false;
    setCovered(false);
    update();
}

void PaintBox::setCovered(bool covered)
{
    // While a whole frame covers the surface, Qt need not paint the picture beneath it first.
    if (testAttribute(Qt::WA_OpaquePaintEvent) != covered)
        setAttribute(Qt::WA_OpaquePaintEvent, covered);
}

void PaintBox::paintEvent(QPaintEvent* event)
{
    if (!m_hasFrame)
        return;
    QPainter painter(this);
    // The device that receives the pixels: the window's backing store, or the picture that
    // render() paints into.
    const QPaintDevice* device
        = painter.paintEngine() ? painter.paintEngine()->paintDevice() : this;
    const qreal ratio = device->devicePixelRatioF();
    if (isWhole(ratio)) {
        painter.drawImage(event->rect().topLeft(), m_image, event->rect());
        return;
    }
    // Centred at the largest whole scale that fits, in the device's own pixels.
    const QSizeF shown = QSizeF(m_image.size()) * wholePixelScale(ratio) / ratio;
    const QPointF corner((width() - shown.width()) / 2, (height() - shown.height()) / 2);
    painter.drawImage(QRectF(corner, shown), m_image);
}
