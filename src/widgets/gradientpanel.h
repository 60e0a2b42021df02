#pragma once

#include <QColor>
#include <QWidget>

// A panel that fills itself with a gradient and draws a one-pixel flat border: the main window's
// background, the tool bar and the status strip. The colour theme changes the gradient's end colour
// and the border colour at run time.
class GradientPanel : public QWidget {
    Q_OBJECT

public:
    explicit GradientPanel(QWidget* parent = nullptr);

    // The start colour as painted: the one set, or a light tint of the stop colour when none is.
    QColor gradientColorStart() const;
    QColor gradientColorStop() const { return m_stop; }
    // The gradient runs from start to stop along the orientation (top to bottom when vertical).
    // An invalid start colour follows the stop colour as a light tint of it.
    void setGradientColors(const QColor& start, const QColor& stop);
    void setGradientColorStop(const QColor& stop);
    Qt::Orientation gradientOrientation() const { return m_orientation; }
    void setGradientOrientation(Qt::Orientation orientation);

    QColor frameColor() const { return m_frame; }
    void setFrameColor(const QColor& color);
    bool isFrameVisible() const { return m_frameVisible; }
    void setFrameVisible(bool visible);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_start;
    QColor m_stop = Qt::white;
    QColor m_frame = Qt::black;
    Qt::Orientation m_orientation = Qt::Vertical;
    bool m_frameVisible = true;
};
