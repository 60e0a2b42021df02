#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

// The top-left corner that keeps a window of frame's size inside area: frame's own corner where
// the whole window fits, otherwise moved just enough to fit; a window larger than the area keeps
// its left and top edges on it, so the title strip and the first controls stay reachable.
QPoint keptInside(const QRect& frame, const QRect& area);

// Moves window to wanted, or just enough from there to lie within the primary screen's available
// area (the fixed start places are chosen for a large screen, not a promise to hide controls).
void moveKeptOnScreen(QWidget* window, const QPoint& wanted);
