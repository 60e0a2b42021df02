#pragma once

#include <QColor>
#include <QSplitter>

// The splitter between the two panes: its handle is drawn as a gradient from white to the
// splitter colour, and from white to black while the pointer is over it, without border or grip.
// The colour theme sets the splitter colour.
class GradientSplitter : public QSplitter {
    Q_OBJECT

public:
    explicit GradientSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    QColor gradientColorStop() const { return m_stop; }
    void setGradientColorStop(const QColor& color);

protected:
    QSplitterHandle* createHandle() override;

private:
    QColor m_stop;
};
