#pragma once

#include <QColor>
#include <QtGlobal>

// Painted colours pass through gradients and antialiasing: close enough counts.
inline bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}
