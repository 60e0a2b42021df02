/*
 * Draws one oscilloscope frame into the object's own buffer and then copies the whole buffer to
 * the target. When FrmClear is set, the buffer is first cleared to the background picture or to
 * the background colour. Then points 0 to 256 are plotted, one pixel apart.
 */
#include "vis/draw/ocilloscope.h"

#include "vis/draw/drawmath.h"
#include "vis/draw/drawmode.h"
#include "vis/draw/drawtarget.h"

TOcilloScope::TOcilloScope(int width, int height)
    : VisBuff(width, height)
    , BackBmp(width, height)
{
}

void TOcilloScope::SetBackGround(bool active, const Bitmap& picture)
{
    UseBkg = active;
    BackBmp.draw(0, 0, picture);
}

void TOcilloScope::Draw(DrawTarget& target, const TWaveData& waveData, int x, int y)
{
    const int width = VisBuff.width();
    const int height = VisBuff.height();
    if (FrmClear) {
        if (UseBkg)
            VisBuff.copyRect(0, 0, BackBmp, 0, 0, width, height);
        else
            VisBuff.fillRect(0, 0, width, height, BkgColor);
    }
    VisBuff.setPenColor(PenColor);

    // The row for word k is y plus the amplitude that scopeAmplitude gives with ScopeOff. It is
    // added in 64 bits and clamped, so extreme samples give the edge of the int range instead of
    // overflowing.
    const auto rowOf = [&](std::int64_t k) {
        return clampToInt(std::int64_t { y } + scopeAmplitude(waveData, k, ScopeOff));
    };
    VisBuff.moveTo(x, rowOf(0));
    for (int i = 1; i <= kLastPoint; ++i) {
        const int px = clampToInt(std::int64_t { x } + i);
        // With Res 2, point 10 reads word 20, while x moves on by only one pixel per point.
        const int py = rowOf(std::int64_t { i } * DrawRes);
        // Line mode joins the points, solid mode draws a vertical from row y to each point, and
        // pixel mode plots the points alone. Any other mode leaves only the cleared frame.
        switch (DrawType) {
        case kDrawModeLine:
            VisBuff.lineTo(px, py);
            break;
        case kDrawModeSolid:
            VisBuff.moveTo(px, y);
            VisBuff.lineTo(px, py);
            break;
        case kDrawModePixel:
            VisBuff.setPixel(px, py, PenColor);
            break;
        default:
            break;
        }
    }

    target.copyFrom(VisBuff, 0, 0, width, height);
}
