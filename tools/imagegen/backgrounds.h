#pragma once

#include <QImage>

// 80 x 80, opaque: the default background of the visualization panel. Dark and low in contrast,
// since the visualizers draw over it in white and blue.
QImage visualizationBackground();

// Pictures the user can choose as that background instead; each has its own size and shape.
QImage wavesPicture(); // 160 x 100
QImage auroraPicture(); // 120 x 120
QImage duskPicture(); // 100 x 160
