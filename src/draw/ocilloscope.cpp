#include "draw/ocilloscope.h"

#include "draw/drawmath.h"
#include "draw/drawtarget.h"
#include "draw/scopepoint.h"

namespace {

// One word per point: the 257 points show the first half of what the panel fills, at full detail.
constexpr int kDefaultRes = 1;

} // namespace

TOcilloScope::TOcilloScope(int width, int height)
    : VisualizerBase(width, height, kDefaultRes)
{
}

void TOcilloScope::Draw(DrawTarget& target, const TWaveData& waveData, int x, int y)
{
    beginFrame();

    const auto rowOf = [&](std::int64_t k) {
        return clampToInt(std::int64_t { y } + scopeAmplitude(waveData, k, ScopeOff));
    };
    VisBuff.moveTo(x, rowOf(0));
    for (int i = 1; i <= kLastPoint; ++i) {
        const int px = clampToInt(std::int64_t { x } + i);
        const int py = rowOf(std::int64_t { i } * DrawRes);
        // Solid mode draws a vertical stroke from the silent row.
        drawScopePoint(VisBuff, DrawType, px, py, { px, y });
    }

    endFrame(target);
}
