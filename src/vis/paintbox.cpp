#include "paintbox.h"

#include "draw/bitmap.h"
#include "draw/colorref.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstdint>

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
    if (changed == rect())
        setCovered(true);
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
    painter.drawImage(event->rect().topLeft(), m_image, event->rect());
}
