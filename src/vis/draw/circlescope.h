#pragma once

#include "vis/draw/bitmap.h"
#include "vis/draw/colorref.h"
#include "vis/draw/wavedata.h"

#include <cstdint>

class DrawTarget;

// A circle scope: the waveform bent around a circle, 255 points from straight below the centre
// counter-clockwise on the screen (right side, top, left side) back towards the bottom, where a
// closing line joins the last point to the first. It keeps nothing from one frame to the next but
// its settings and background picture.
class TCircleScope {
public:
    // Points 0 to kLastPoint; point i shows word i × Res.
    static constexpr int kLastPoint = 254;

    TCircleScope(int width, int height);

    // Uses the picture (active) or not; the picture is drawn onto the background bitmap at its own
    // size from the top-left corner, over what was there, and shows from the next frame.
    void SetBackGround(bool active, const Bitmap& picture);
    // Draws one frame around the centre (x, y) and copies the whole frame to the target at (0, 0).
    void Draw(DrawTarget& target, const TWaveData& waveData, int x, int y);

    ColorRef BackColor() const { return BkgColor; }
    void setBackColor(ColorRef color) { BkgColor = color; }
    int Radius() const { return ScopeRad; }
    void setRadius(int pixels) { ScopeRad = pixels; }
    int Offset() const { return ScopeOff; }
    void setOffset(int pixels) { ScopeOff = pixels; }
    ColorRef Pen() const { return PenColor; }
    void setPen(ColorRef color) { PenColor = color; }
    int Mode() const { return DrawType; }
    void setMode(int mode) { DrawType = mode; }
    int Res() const { return DrawRes; }
    void setRes(int stride) { DrawRes = stride; }
    bool FrameClear() const { return FrmClear; }
    void setFrameClear(bool clear) { FrmClear = clear; }

    const Bitmap& frame() const { return VisBuff; }
    const Bitmap& background() const { return BackBmp; }
    bool isBackgroundUsed() const { return UseBkg; }

private:
    Bitmap VisBuff;
    Bitmap BackBmp;
    ColorRef BkgColor = 0;
    std::int32_t ScopeRad = 30;
    std::int32_t ScopeOff = 30;
    ColorRef PenColor = 0xFFFFFF;
    std::int32_t DrawType = 0;
    std::int32_t DrawRes = 2;
    bool FrmClear = true;
    bool UseBkg = false;
};
