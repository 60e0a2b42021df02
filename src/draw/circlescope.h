#pragma once

#include "draw/visualizerbase.h"
#include "draw/wavedata.h"

#include <cstdint>

class DrawTarget;

// A circle scope: the waveform bent around a circle, 255 points from straight below the centre
// counter-clockwise on the screen (right side, top, left side) back towards the bottom, where a
// closing line joins the last point to the first. It keeps nothing from one frame to the next but
// its settings and background picture.
class TCircleScope : public VisualizerBase {
public:
    // Points 0 to kLastPoint; point i shows word i × Res.
    static constexpr int kLastPoint = 254;

    TCircleScope(int width, int height);

    // Draws one frame around the centre (x, y) and copies the whole frame to the target at (0, 0).
    void Draw(DrawTarget& target, const TWaveData& waveData, int x, int y);

    int Radius() const { return ScopeRad; }
    void setRadius(int pixels) { ScopeRad = pixels; }
    int Offset() const { return ScopeOff; }
    void setOffset(int pixels) { ScopeOff = pixels; }

private:
    std::int32_t ScopeRad = 30;
    std::int32_t ScopeOff = 30;
};
