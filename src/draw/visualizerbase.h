#pragma once

#include "draw/bitmap.h"
#include "draw/colorref.h"

#include <cstdint>

class DrawTarget;

// What the three visualizers have in common: the frame bitmap they draw into, the background that
// each cleared frame starts from, the settings every one of them has, and the first and last step
// of a frame. Each visualizer adds its own settings and its own Draw between beginFrame() and
// endFrame(). Never used on its own, nor through a pointer to it, so nothing here is virtual.
class VisualizerBase {
public:
    // Uses the picture (active) or not; the picture is drawn onto the background bitmap at its own
    // size from the top-left corner, over what was there, and shows from the next frame.
    void SetBackGround(bool active, const Bitmap& picture);

    ColorRef BackColor() const { return BkgColor; }
    void setBackColor(ColorRef color) { BkgColor = color; }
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

protected:
    // Both bitmaps are width × height and keep that size; res is the visualizer's default stride.
    VisualizerBase(int width, int height, int res);
    ~VisualizerBase() = default;
    VisualizerBase(const VisualizerBase&) = default;
    VisualizerBase(VisualizerBase&&) = default;
    VisualizerBase& operator=(const VisualizerBase&) = default;
    VisualizerBase& operator=(VisualizerBase&&) = default;

    // Clears the frame to the background picture or, without one, the back colour (unless
    // FrameClear is off), and takes up the pen colour.
    void beginFrame();
    // Copies the whole frame to the target at (0, 0).
    void endFrame(DrawTarget& target) const;

    Bitmap VisBuff;
    Bitmap BackBmp;
    ColorRef BkgColor = 0;
    ColorRef PenColor = 0xFFFFFF;
    std::int32_t DrawType = 0;
    std::int32_t DrawRes;
    bool FrmClear = true;
    bool UseBkg = false;
};
