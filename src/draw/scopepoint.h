#pragma once

#include "draw/bitmap.h"
#include "draw/drawmode.h"

// Draws one point (x, y) of a scope's waveform in the given draw mode: line mode joins it to the
// pen position, solid mode strokes to it from strokeFrom, pixel mode sets it alone in the pen
// colour, and any other mode draws nothing. Line and solid mode leave the pen on the point. Inline,
// because a scope draws some 256 points a frame.
inline void drawScopePoint(Bitmap& frame, int mode, int x, int y, Bitmap::Point strokeFrom)
{
    switch (mode) {
    case kDrawModeLine:
        frame.lineTo(x, y);
        break;
    case kDrawModeSolid:
        frame.moveTo(strokeFrom.x, strokeFrom.y);
        frame.lineTo(x, y);
        break;
    case kDrawModePixel:
        frame.setPixel(x, y, frame.penColor());
        break;
    default:
        break;
    }
}
