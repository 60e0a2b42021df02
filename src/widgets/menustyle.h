#pragma once

#include <QColor>
#include <QProxyStyle>

// How every popup menu of the main window is drawn: a white menu with black text, an icon bar at
// the left whose gradient ends in the interface colour, and a selected item painted with a
// gradient from white to the selection colour inside a frame of the border colour. The colours are
// plain values read when a menu is next painted; the colour theme sets them.
class MenuStyle : public QProxyStyle {
    Q_OBJECT

public:
    static constexpr int kItemHeight = 22;

    MenuStyle();

    QColor iconBarColor() const { return m_iconBar; }
    void setIconBarColor(const QColor& color) { m_iconBar = color; }
    QColor selectionColor() const { return m_selection; }
    void setSelectionColor(const QColor& color) { m_selection = color; }
    QColor selectionFrameColor() const { return m_selectionFrame; }
    void setSelectionFrameColor(const QColor& color) { m_selectionFrame = color; }

    // From now on every menu that belongs to window (a descendant of it) is drawn with this style,
    // whoever creates it and whenever.
    void applyToMenusOf(QWidget* window);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
        const QWidget* widget) const override;
    int pixelMetric(
        PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;

private:
    QColor m_iconBar;
    QColor m_selection;
    QColor m_selectionFrame;
};
