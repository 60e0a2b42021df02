/*
 * Keeps windows on the primary screen's available area by clamping each axis on its own.
 */
#include "screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

int keptInside(int start, int extent, int areaStart, int areaExtent)
{
    const int latest = areaStart + areaExtent - extent;
    // Example: start 1900, extent 400, area from 0 and 1920 wide gives latest 1520, so 1520; an
    // extent wider than the area puts latest below areaStart, and areaStart wins.
    return std::max(areaStart, std::min(start, latest));
}

} // namespace

QPoint keptInside(const QRect& frame, const QRect& area)
{
    return { keptInside(frame.left(), frame.width(), area.left(), area.width()),
        keptInside(frame.top(), frame.height(), area.top(), area.height()) };
}

void moveKeptOnScreen(QWidget* window, const QPoint& wanted)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect frame(wanted, window->size());
    window->move(screen ? keptInside(frame, screen->availableGeometry()) : wanted);
}
