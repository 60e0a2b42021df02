#include "draw/circlescope.h"

#include "draw/drawmath.h"
#include "draw/drawtarget.h"
#include "draw/scopepoint.h"

#include <array>
#include <cmath>

namespace {

// Every other word: the 255 points then span the 512 words the panel fills.
constexpr int kDefaultRes = 2;

struct Direction {
    long double sine;
    long double cosine;
};

// The direction of point i: the angle i / 256 × 6.28 (6.28, not 2π, so the ring stops short of a
// full turn) rounded to single precision, its sine and cosine in extended precision. The angles
// never change, so they are worked out once rather than 508 sine calls per frame.
const std::array<Direction, TCircleScope::kLastPoint + 1>& directions()
{
    static const auto table = [] {
        std::array<Direction, TCircleScope::kLastPoint + 1> result {};
        for (std::size_t i = 0; i < result.size(); ++i) {
            const auto angle = static_cast<float>(static_cast<long double>(i) / 256.0L * 6.28L);
            result[i] = { std::sin(static_cast<long double>(angle)),
                std::cos(static_cast<long double>(angle)) };
        }
        return result;
    }();
    return table;
}

} // namespace

TCircleScope::TCircleScope(int width, int height)
    : VisualizerBase(width, height, kDefaultRes)
{
}

void TCircleScope::Draw(DrawTarget& target, const TWaveData& waveData, int x, int y)
{
    beginFrame();

    const auto radiusOf = [&](std::int64_t k) {
        return std::int64_t { scopeAmplitude(waveData, k, ScopeOff) } + ScopeRad;
    };
    const auto& table = directions();
    const int firstRow = clampToInt(std::int64_t { y } + radiusOf(0));
    VisBuff.moveTo(x, firstRow);
    for (int i = 1; i <= kLastPoint; ++i) {
        const auto r = static_cast<long double>(radiusOf(std::int64_t { i } * DrawRes));
        const Direction& direction = table[static_cast<std::size_t>(i)];
        const int px = clampToInt(std::int64_t { x } + truncToInt(direction.sine * r));
        const int py = clampToInt(std::int64_t { y } + truncToInt(direction.cosine * r));
        // Solid mode draws spokes from the centre.
        drawScopePoint(VisBuff, DrawType, px, py, { x, y });
    }
    // Closes the ring in line mode and draws the chord from the last spoke's end to the first
    // point in solid mode; in the other modes the pen is still on the first point and nothing is
    // painted.
    VisBuff.lineTo(x, firstRow);

    endFrame(target);
}
