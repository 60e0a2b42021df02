#include "draw/spectrum.h"

#include "draw/drawmath.h"
#include "draw/drawmode.h"
#include "draw/drawtarget.h"

#include <algorithm>
#include <cmath>

namespace {

// One bin per bar: the 129 bars show bins 5 to 133 side by side, none left out.
constexpr int kDefaultRes = 1;

// A bin beyond the buffer (a stride of 4 or more, or a negative one) reads as silence rather than
// whatever lies next to the buffer.
float magnitudeAt(const TFFTData& fftData, std::int64_t bin)
{
    if (bin < 0 || bin >= static_cast<std::int64_t>(fftData.size()))
        return 0.0f;
    return fftData[static_cast<std::size_t>(bin)];
}

// 500 pixels per unit of magnitude, truncated. The product of a float and 500 is exact in double,
// so the truncation sees the true value; NaN counts as 0 and a huge value saturates (and is then
// held at the height limit).
int barHeight(float magnitude)
{
    return truncToInt(std::fabs(static_cast<double>(magnitude)) * 500.0);
}

// A height minus a fall, saturated so that odd fall-off settings cannot overflow.
std::int32_t fallen(std::int32_t height, std::int32_t fall)
{
    return clampToInt(std::int64_t { height } - fall);
}

} // namespace

TSpectrum::TSpectrum(int width, int height)
    : VisualizerBase(width, height, kDefaultRes)
{
}

void TSpectrum::Draw(DrawTarget& target, const TFFTData& fftData, int x, int y)
{
    beginFrame();

    const std::int64_t baseline = std::int64_t { y } + VisBuff.height();
    for (int bar = 0; bar < kBarCount; ++bar) {
        const auto i = static_cast<std::size_t>(bar);
        const int v
            = std::min(barHeight(magnitudeAt(fftData, kFirstBin + std::int64_t { bar } * DrawRes)),
                SpecHeight);
        FFTPeacks[i] = v >= FFTPeacks[i] ? v : fallen(FFTPeacks[i], PeakFall);
        FFTFallOff[i] = v >= FFTFallOff[i] ? v : fallen(FFTFallOff[i], LineFall);
        FFTPeacks[i] = std::max(FFTPeacks[i], 0);
        FFTFallOff[i] = std::max(FFTFallOff[i], 0);
        drawBar(bar, x, baseline);
    }

    // One copy per frame; x and y move the drawing inside the frame only.
    endFrame(target);
}

void TSpectrum::drawBar(int bar, int x, std::int64_t baseline)
{
    const auto i = static_cast<std::size_t>(bar);
    const int barTop = clampToInt(baseline - FFTFallOff[i]);
    const int peakRow = clampToInt(baseline - FFTPeacks[i]);
    const int bottom = clampToInt(baseline);
    switch (DrawType) {
    case kDrawModeLine: {
        const int column = clampToInt(std::int64_t { x } + bar);
        VisBuff.moveTo(column, bottom);
        VisBuff.lineTo(column, barTop);
        // Line mode paints its peaks in the pen colour, not the peak colour.
        if (ShowPeak)
            VisBuff.setPixel(column, peakRow, PenColor);
        break;
    }
    case kDrawModeSolid: {
        const std::int64_t left
            = std::int64_t { x } + std::int64_t { bar } * (ColWidth + std::int64_t { 1 });
        const int c = clampToInt(left);
        const int right = clampToInt(left + ColWidth);
        if (ShowPeak) {
            VisBuff.setPenColor(PeakColor);
            VisBuff.moveTo(c, peakRow);
            VisBuff.lineTo(right, peakRow);
        }
        VisBuff.setPenColor(PenColor);
        VisBuff.fillRect(c, barTop, right, bottom, PenColor);
        break;
    }
    case kDrawModePixel: {
        // Only the topmost pixel of the bar that line mode would draw (its end point is left out,
        // hence + 1), plus the peak as in line mode: a bar at height 0 shows nothing.
        const int column = clampToInt(std::int64_t { x } + bar);
        if (FFTFallOff[i] > 0)
            VisBuff.setPixel(column, clampToInt(baseline - FFTFallOff[i] + 1), PenColor);
        if (ShowPeak)
            VisBuff.setPixel(column, peakRow, PenColor);
        break;
    }
    default:
        break;
    }
}
