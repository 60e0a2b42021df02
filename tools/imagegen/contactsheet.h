#pragma once

#include <QImage>
#include <QList>

// Lays every image out on white and on the tool bar's blue gradient, at 1x and (up to 64 pixels)
// also at 4x, to judge the set by eye.
QImage contactSheet(const QList<QImage>& images);
