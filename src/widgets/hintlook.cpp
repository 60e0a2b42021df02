#include "hintlook.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleOption>
#include <QToolTip>

namespace {

// The desktop's style, but for the hint's panel, which it fills with the hint background inside a
// one-pixel frame of the hint border. A style sheet cannot do this: one on the application would
// restyle every widget and take back the palettes set on them at each change of colour.
class HintStyle : public QProxyStyle {
public:
    QColor border;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override
    {
        if (element != PE_PanelTipLabel || !border.isValid()) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        painter->save();
        painter->fillRect(option->rect, option->palette.toolTipBase());
        painter->setPen(border);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

// Put in place at the first border, so that a player whose border was never chosen keeps the
// desktop's style object untouched.
HintStyle* hintStyle(bool make)
{
    auto* style = dynamic_cast<HintStyle*>(QApplication::style());
    if (!style && make) {
        style = new HintStyle;
        QApplication::setStyle(style);
    }
    return style;
}

} // namespace

namespace HintLook {

void setBackground(const QColor& color)
{
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, color);
    QToolTip::setPalette(palette);
}

void setBorder(const QColor& color)
{
    HintStyle* style = hintStyle(color.isValid());
    if (style)
        style->border = color;
}

QColor background() { return QToolTip::palette().color(QPalette::ToolTipBase); }

QColor border()
{
    const HintStyle* style = hintStyle(false);
    return style ? style->border : QColor();
}

} // namespace HintLook
