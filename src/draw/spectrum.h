#pragma once

#include "draw/colorref.h"
#include "draw/visualizerbase.h"

#include <array>
#include <cstdint>

class DrawTarget;

// FFT magnitudes of one frame, bin 0 first. The panel fills bins 0 to 511 from a 1024-sample FFT.
using TFFTData = std::array<float, 513>;

// A bar spectrum: 129 bars from one frame of FFT magnitudes, each with a bar top that falls by
// LineFallOff and a peak that falls by PeakFallOff pixels per frame. The heights carry over from
// frame to frame (they are never reset), so the same object must draw every frame.
//
// The property Width is the column width of solid mode and Height the limit of a bar's height;
// neither is the size of the bitmaps, which stays as constructed.
class TSpectrum : public VisualizerBase {
public:
    static constexpr int kBarCount = 129;
    // Bins 0 to 4 are never shown: bar i shows bin kFirstBin + i × Res.
    static constexpr int kFirstBin = 5;

    TSpectrum(int width, int height);

    // Draws one frame with the bars' baseline at the bottom of the frame shifted by (x, y), and
    // copies the whole frame to the target at (0, 0).
    void Draw(DrawTarget& target, const TFFTData& fftData, int x, int y);

    int Height() const { return SpecHeight; }
    void setHeight(int pixels) { SpecHeight = pixels; }
    int Width() const { return ColWidth; }
    void setWidth(int pixels) { ColWidth = pixels; }
    ColorRef Peak() const { return PeakColor; }
    void setPeak(ColorRef color) { PeakColor = color; }
    int PeakFallOff() const { return PeakFall; }
    void setPeakFallOff(int pixels) { PeakFall = pixels; }
    int LineFallOff() const { return LineFall; }
    void setLineFallOff(int pixels) { LineFall = pixels; }
    bool DrawPeak() const { return ShowPeak; }
    void setDrawPeak(bool show) { ShowPeak = show; }

    const std::array<std::int32_t, kBarCount>& peaks() const { return FFTPeacks; }
    const std::array<std::int32_t, kBarCount>& fallOffs() const { return FFTFallOff; }

private:
    void drawBar(int bar, int x, std::int64_t baseline);

    std::int32_t SpecHeight = 100;
    ColorRef PeakColor = 0x00FFFF;
    std::int32_t PeakFall = 1;
    std::int32_t LineFall = 3;
    std::int32_t ColWidth = 5;
    bool ShowPeak = true;
    std::array<std::int32_t, kBarCount> FFTPeacks {};
    std::array<std::int32_t, kBarCount> FFTFallOff {};
};
