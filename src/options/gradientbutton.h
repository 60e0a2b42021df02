#pragma once

#include <QColor>
#include <QToolButton>

// A tool button painted as a vertical gradient with its glyph and caption: the options dialog's
// OK button. Each state has its own pair of colours; the end colour at rest (ColorTo) follows the
// dialog's background colour, the others are fixed. The button is framed in black while the
// pointer is over it or it is held down.
class GradientButton : public QToolButton {
    Q_OBJECT

public:
    struct Colors {
        QColor start;
        QColor stop;
    };

    // The fixed pairs of the three lit states, 0x00BBGGRR values as designed.
    static const Colors kDown;
    static const Colors kHot;
    static const Colors kChecked;
    static const QColor kNormalStart;

    explicit GradientButton(QWidget* parent = nullptr);

    QColor colorTo() const { return m_colorTo; }
    void setColorTo(const QColor& color);

    // The pair the button is painted with in its present state.
    Colors currentColors() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colorTo;
};
