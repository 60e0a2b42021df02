#pragma once

#include "draw/colorref.h"

#include <QColor>

// A colour as the settings file, the colour dialog and the drawing library hold it (0x00BBGGRR),
// shown through Qt, and back; the alpha of a QColor is dropped.
inline QColor colorFromBgr(int bgr) { return QColor::fromRgb(argbFromColorRef(ColorRef(bgr))); }

inline int bgrFromColor(const QColor& color) { return int(colorRefFromArgb(color.rgb())); }
