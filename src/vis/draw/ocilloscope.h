#pragma once

#include "vis/draw/bitmap.h"
#include "vis/draw/colorref.h"
#include "vis/draw/wavedata.h"

#include <cstdint>

class DrawTarget;

// An oscilloscope: 257 points of the waveform along a horizontal line, one pixel apart. It keeps
// nothing from one frame to the next but its settings and background picture.
class TOcilloScope {
public:
    // Points 0 to kLastPoint; point i shows word i × Res.
    static constexpr int kLastPoint = 256;

    TOcilloScope(int width, int height);

    // Uses the picture (active) or not; the picture is drawn onto the background bitmap at its own
    // size from the top-left corner, over what was there, and shows from the next frame.
    void SetBackGround(bool active, const Bitmap& picture);
    // Draws one frame with point 0 at x and silence at row y, and copies the whole frame to the
    // target at (0, 0).
    void Draw(DrawTarget& target, const TWaveData& waveData, int x, int y);

    ColorRef BackColor() const { return BkgColor; }
    void setBackColor(ColorRef color) { BkgColor = color; }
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
    std::int32_t ScopeOff = 50;
    ColorRef PenColor = 0xFFFFFF;
    std::int32_t DrawType = 0;
    std::int32_t DrawRes = 1;
    bool FrmClear = true;
    bool UseBkg = false;
};
