/*
 * Lets a frameless window be dragged by watched handle widgets, snapping it to the available area
 * of the screen. The event filter starts a drag on a press, makes the window translucent and
 * stores where the pointer grabbed it. Each move then places the window at the pointer minus that
 * offset, snapped to the edges. Releasing the last button, a hide, a mouse ungrab or a
 * deactivation ends the drag through finish, which makes the window opaque again.
 */
#include "windowdrag.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

// Example: the area is 1920 wide (right edge 1919) and a 300-wide frame is at x 1615, so its right
// edge is 1914. That is within 10 of 1919, so x becomes 1919 − 300 + 1 = 1620. The + 1 turns
// QRect's inclusive right and bottom edges back into sizes.
QPoint snapToEdges(const QRect& frame, const QRect& area, int distance)
{
    QPoint corner = frame.topLeft();
    if (qAbs(frame.right() - area.right()) <= distance)
        corner.setX(area.right() - frame.width() + 1);
    if (qAbs(frame.left() - area.left()) <= distance)
        corner.setX(area.left());
    if (qAbs(frame.bottom() - area.bottom()) <= distance)
        corner.setY(area.bottom() - frame.height() + 1);
    if (qAbs(frame.top() - area.top()) <= distance)
        corner.setY(area.top());
    return corner;
}

WindowDragger::WindowDragger(QWidget* window)
    : QObject(window)
    , m_window(window)
{
}

void WindowDragger::addHandle(QWidget* handle) { handle->installEventFilter(this); }

bool WindowDragger::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A second press during a drag is consumed without resetting the grab offset.
        if (m_dragging)
            return true;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        m_dragging = true;
        // Measured from the frame's corner, not the client area's, which matches what move()
        // positions for a top-level window.
        m_grabOffset = mouse->globalPosition().toPoint() - m_window->frameGeometry().topLeft();
        m_window->setWindowOpacity(kDragOpacity);
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint wanted = mouse->globalPosition().toPoint() - m_grabOffset;
        const QRect frame(wanted, m_window->frameGeometry().size());
        // Snaps to the screen under the pointer, falling back to the window's own screen. If there
        // is neither, the position is used unsnapped.
        const QScreen* screen = QGuiApplication::screenAt(mouse->globalPosition().toPoint());
        if (!screen)
            screen = m_window->screen();
        m_window->move(
            screen ? snapToEdges(frame, screen->availableGeometry(), kSnapDistance) : wanted);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_dragging)
            return false;
        // The drag ends with the last button let go.
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
            finish();
        return true;
    }
    // Whatever takes the mouse away ends the drag, so the window is never left translucent.
    case QEvent::Hide:
    case QEvent::UngrabMouse:
    case QEvent::WindowDeactivate:
        if (m_dragging)
            finish();
        return false;
    default:
        return false;
    }
}

void WindowDragger::finish()
{
    m_dragging = false;
    m_window->setWindowOpacity(1.0);
}
