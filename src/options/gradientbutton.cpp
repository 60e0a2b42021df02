/*
 * Paints a tool button as a top-to-bottom gradient chosen by its state, then lets the style draw
 * only its icon and caption over it. The three lit states use fixed pairs; only the resting pair's
 * end follows setColorTo.
 */
#include "gradientbutton.h"

#include "widgets/bgrcolor.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionToolButton>

const GradientButton::Colors GradientButton::kDown { colorFromBgr(557032), colorFromBgr(8182519) };
const GradientButton::Colors GradientButton::kHot { colorFromBgr(11075583), colorFromBgr(6013175) };
const GradientButton::Colors GradientButton::kChecked { colorFromBgr(9360383),
    colorFromBgr(5615103) };
const QColor GradientButton::kNormalStart = colorFromBgr(15462127);

GradientButton::GradientButton(QWidget* parent)
    : QToolButton(parent)
    , m_colorTo(192, 192, 192)
{
    // The hot colours follow the pointer, which needs hover events.
    setAttribute(Qt::WA_Hover);
}

void GradientButton::setColorTo(const QColor& color)
{
    m_colorTo = color;
    update();
}

GradientButton::Colors GradientButton::currentColors() const
{
    // Pressed wins over hovered, and hovered over checked: a checked button under the pointer
    // takes kHot.
    if (isDown())
        return kDown;
    if (underMouse())
        return kHot;
    if (isChecked())
        return kChecked;
    return { kNormalStart, m_colorTo };
}

void GradientButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect();
    const Colors colors = currentColors();
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, area.height()));
    gradient.setColorAt(0, colors.start);
    gradient.setColorAt(1, colors.stop);
    painter.fillRect(area, gradient);
    if (isDown() || underMouse()) {
        painter.setPen(Qt::black);
        // Shrunk by one on the right and bottom, so the frame's last pixels fall inside the
        // widget.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
    }

    QStyleOptionToolButton option;
    initStyleOption(&option);
    // CE_ToolButtonLabel draws just the icon and text, leaving the gradient as the background.
    style()->drawControl(QStyle::CE_ToolButtonLabel, &option, &painter, this);
}
