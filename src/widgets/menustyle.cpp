/*
 * Draws menus with white panels inside a grey frame, a gradient icon bar down the left side, a
 * gradient selection box, and text with its shortcut right-aligned. MenuStyle is a proxy over the
 * base style: it overrides only the menu elements and passes all others through. applyToMenusOf
 * styles the window's existing menus and installs an application-wide filter for menus polished
 * later. sizeFromContents and drawControl share the same padding, gap and margin constants, so
 * item sizes leave room for the layout drawn.
 */
#include "menustyle.h"

#include "widgets/theme.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace {

constexpr int kIconBarPadding = 4;
constexpr int kTextGap = 8;
constexpr int kRightMargin = 18;
const QColor kMenuFrame(160, 160, 160);
const QColor kSeparator(200, 200, 200);
const QColor kDisabledText(150, 150, 150);

int iconBarWidth(const QStyleOptionMenuItem* item)
{
    // The bar is the widest icon, at least 16 pixels, plus padding on each side; with 16-pixel
    // icons it is 16 + 2*4 = 24.
    return qMax(item->maxIconWidth, 16) + 2 * kIconBarPadding;
}

bool belongsTo(const QWidget* widget, const QWidget* window)
{
    // Walks up parent widgets, so a menu owned by any widget inside the window counts as the
    // window's.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == window)
            return true;
    }
    return false;
}

// Puts the style on the window's menus as they are made ready for their first showing.
class MenuWatcher : public QObject {
public:
    MenuWatcher(MenuStyle* style, QWidget* window)
        : QObject(window)
        , m_style(style)
        , m_window(window)
    {
        // The filter sees every object's events, hence the cheap type checks first; it is parented
        // to window and is deleted with it.
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType()) {
            auto* menu = qobject_cast<QMenu*>(watched);
            // Menus already carrying the style are skipped, and menus of other windows keep their
            // own style.
            if (menu && menu->style() != m_style && belongsTo(menu, m_window))
                menu->setStyle(m_style);
        }
        return false;
    }

private:
    MenuStyle* m_style;
    QWidget* m_window;
};

} // namespace

MenuStyle::MenuStyle()
    : m_iconBar(Theme::kInterfaceColor)
    , m_selection(Theme::kItemSelectColor)
    , m_selectionFrame(Theme::kFrameColor)
{
}

void MenuStyle::applyToMenusOf(QWidget* window)
{
    new MenuWatcher(this, window);
    // Menus created after this call are caught by the watcher; those already existing are styled
    // here.
    for (QMenu* menu : window->findChildren<QMenu*>())
        menu->setStyle(this);
}

void MenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
    QPainter* painter, const QWidget* widget) const
{
    switch (element) {
    case PE_PanelMenu:
        painter->fillRect(option->rect, Qt::white);
        return;
    case PE_FrameMenu:
        painter->setPen(kMenuFrame);
        painter->setBrush(Qt::NoBrush);
        // The -1 keeps the frame inside the rect; PM_MenuPanelWidth reports 1 to match it.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void MenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
    const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuEmptyArea) {
        painter->fillRect(option->rect, Qt::white);
        return;
    }
    if (element != CE_MenuItem || !item) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }

    painter->save();
    const QRect area = item->rect;
    painter->fillRect(area, Qt::white);
    // The bar spans the item's full height, so stacked items form one continuous strip.
    const QRect bar(area.left(), area.top(), iconBarWidth(item), area.height());
    QLinearGradient barGradient(bar.topLeft(), bar.topRight());
    barGradient.setColorAt(0, Qt::white);
    barGradient.setColorAt(1, m_iconBar);
    painter->fillRect(bar, barGradient);

    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        const int y = area.center().y();
        painter->setPen(kSeparator);
        // Separators start after the icon bar and skip the selection, icon and text drawing.
        painter->drawLine(bar.right() + kTextGap, y, area.right() - 2, y);
        painter->restore();
        return;
    }

    const bool enabled = item->state & State_Enabled;
    if ((item->state & State_Selected) && enabled) {
        // Inset so that the outline, which drawRect paints one pixel past right and bottom, stays
        // inside the item.
        const QRect selected = area.adjusted(1, 0, -2, -1);
        QLinearGradient selection(selected.topLeft(), selected.bottomLeft());
        selection.setColorAt(0, Qt::white);
        selection.setColorAt(1, m_selection);
        painter->fillRect(selected, selection);
        painter->setPen(m_selectionFrame);
        painter->drawRect(selected);
    }

    if (!item->icon.isNull()) {
        const int extent = pixelMetric(PM_SmallIconSize, option, widget);
        const QPixmap pixmap = item->icon.pixmap(QSize(extent, extent),
            widget ? widget->devicePixelRatio() : 1.0, enabled ? QIcon::Normal : QIcon::Disabled);
        // The pixmap may be at device resolution, so it is centred by its logical size, then
        // nudged one pixel right and down.
        const QSize logical = pixmap.deviceIndependentSize().toSize();
        const QRect target(QPoint(bar.center().x() - logical.width() / 2 + 1,
                               bar.center().y() - logical.height() / 2 + 1),
            logical);
        painter->drawPixmap(target, pixmap);
    } else if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked) {
        QStyleOptionMenuItem check = *item;
        check.rect = QRect(bar.center().x() - 6, bar.center().y() - 6, 13, 13);
        check.state |= State_On;
        QProxyStyle::drawPrimitive(PE_IndicatorMenuCheckMark, &check, painter, widget);
    }

    painter->setPen(enabled ? QColor(Qt::black) : kDisabledText);
    const QRect textArea(bar.right() + kTextGap, area.top(),
        area.right() - bar.right() - kTextGap - kRightMargin, area.height());
    QString text = item->text;
    const qsizetype tab = text.indexOf(u'\t');
    const int flags
        = Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextDontClip | Qt::TextSingleLine;
    if (tab >= 0) {
        painter->drawText(textArea, flags | Qt::AlignRight, text.mid(tab + 1));
        text.truncate(tab);
    }
    painter->setFont(item->font);
    painter->drawText(textArea, flags | Qt::AlignLeft, text);

    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        QStyleOption arrow = *item;
        // The arrow sits in the right margin and takes the text pen colour, so it greys out with
        // disabled items.
        arrow.rect = QRect(area.right() - kRightMargin + 4, area.top(), 10, area.height());
        arrow.palette.setColor(QPalette::ButtonText, painter->pen().color());
        QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
    }
    painter->restore();
}

QSize MenuStyle::sizeFromContents(
    ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type == CT_MenuItem && item && item->menuItemType != QStyleOptionMenuItem::Separator) {
        // Widens the item to the drawn layout: 16-pixel icons, 100-pixel text and no shortcut give
        // 24 + 8 + 100 + 18 = 150.
        const int textWidth = item->fontMetrics.horizontalAdvance(item->text);
        result.setWidth(qMax(result.width(),
            iconBarWidth(item) + kTextGap + textWidth + kRightMargin
                + item->reservedShortcutWidth));
        result.setHeight(qMax(result.height(), kItemHeight));
    }
    return result;
}

int MenuStyle::pixelMetric(
    PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_MenuPanelWidth)
        return 1;
    return QProxyStyle::pixelMetric(metric, option, widget);
}
