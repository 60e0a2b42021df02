#pragma once

#include "draw/visualizerbase.h"
#include "draw/wavedata.h"

#include <cstdint>

class DrawTarget;

// An oscilloscope: 257 points of the waveform along a horizontal line, one pixel apart. It keeps
// nothing from one frame to the next but its settings and background picture.
class TOcilloScope : public VisualizerBase {
public:
    // Points 0 to kLastPoint; point i shows word i × Res.
    static constexpr int kLastPoint = 256;

    TOcilloScope(int width, int height);

    // Draws one frame with point 0 at x and silence at row y, and copies the whole frame to the
    // target at (0, 0).
    void Draw(DrawTarget& target, const TWaveData& waveData, int x, int y);

    int Offset() const { return ScopeOff; }
    void setOffset(int pixels) { ScopeOff = pixels; }

private:
    std::int32_t ScopeOff = 50;
};
