#pragma once

#include "draw/bitmap.h"
#include "draw/drawtarget.h"
#include "draw/visualizerbase.h"
#include "draw/wavedata.h"

#include <QByteArrayList>
#include <QList>
#include <QRect>

#include <cstdint>

// Helpers of the drawing tests: pictures written as text, one character per pixel, and the input
// and the target they are drawn from and to.
namespace drawtest {

constexpr ColorRef kBlack = 0x000000;
constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kYellow = 0x00FFFF;
constexpr ColorRef kRed = 0x0000FF;
constexpr ColorRef kGreen = 0x00FF00;
constexpr ColorRef kBlue = 0xFF0000;

// '.' black, '#' white, 'y' yellow, 'r' red, 'g' green, 'b' blue; any other colour shows as '?'.
QByteArrayList art(const Bitmap& bitmap);
Bitmap fromArt(const QByteArrayList& rows);

// Sample data with every word the same.
TWaveData allWords(std::uint32_t word);

// Paints x1 <= x < x2, y1 <= y < y2 pixel by pixel, skipping what lies outside: the expected
// pictures are built without the code under test.
void paintBlock(Bitmap& bitmap, int x1, int y1, int x2, int y2, ColorRef color);

// The coordinates of every pixel of the given colour, row by row.
QList<QPoint> pixelsOf(const Bitmap& bitmap, ColorRef color);

// Checks what every visualizer starts with: white lines on black, each frame cleared, no background
// picture in use, and a black frame and background of the given size.
void verifyCommonDefaults(const VisualizerBase& visualizer, int width, int height);

// A target that records each copy and keeps what was copied, as a screen would.
class RecordingTarget final : public DrawTarget {
public:
    RecordingTarget(int width, int height);
    void copyFrom(const Bitmap& source, int x, int y, int width, int height) override;

    QList<QRect> copies;
    Bitmap screen;
};

} // namespace drawtest
