#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;

// The top-left corner for a window whose frame would lie at frame: each edge that comes within
// distance pixels of the same edge of area is put on it (the left edge wins over the right and the
// top over the bottom when the window is about as large as the area).
QPoint snapToEdges(const QRect& frame, const QRect& area, int distance);

// Moves a frameless window while a mouse button is held on one of the handles it watches (the
// background and the caption). The window is translucent while it is held and opaque again once
// the button is released, and it snaps to the edges of the screen's available area.
class WindowDragger : public QObject {
    Q_OBJECT

public:
    static constexpr qreal kDragOpacity = 100.0 / 255.0;
    static constexpr int kSnapDistance = 10;

    explicit WindowDragger(QWidget* window);

    // A press on handle starts a drag, and so does one that a child of it leaves unhandled (a
    // plain label).
    void addHandle(QWidget* handle);
    bool isDragging() const { return m_dragging; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish();

    QWidget* m_window;
    bool m_dragging = false;
    // The pointer's offset from the window's top-left corner when the drag began.
    QPoint m_grabOffset;
};
