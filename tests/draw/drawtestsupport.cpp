/*
 * Helpers for the drawing tests: pictures as text, hand-painted expected bitmaps, sample data, and
 * a target that records copies. art and fromArt share kPalette, so a picture round-trips only
 * through its six colours and symbols. Anything outside the palette shows as '?'.
 */
#include "drawtestsupport.h"

#include "draw/drawmode.h"

#include <QTest>

namespace drawtest {

namespace {

    struct PaletteEntry {
        char symbol;
        ColorRef color;
    };

    constexpr PaletteEntry kPalette[] = { { '.', kBlack }, { '#', kWhite }, { 'y', kYellow },
        { 'r', kRed }, { 'g', kGreen }, { 'b', kBlue } };

} // namespace

QByteArrayList art(const Bitmap& bitmap)
{
    QByteArrayList rows;
    for (int y = 0; y < bitmap.height(); ++y) {
        QByteArray row;
        for (int x = 0; x < bitmap.width(); ++x) {
            char symbol = '?';
            for (const PaletteEntry& entry : kPalette) {
                if (entry.color == bitmap.pixel(x, y))
                    symbol = entry.symbol;
            }
            row += symbol;
        }
        rows << row;
    }
    return rows;
}

Bitmap fromArt(const QByteArrayList& rows)
{
    // The first row sets the width, and an empty list gives a 0 × 0 bitmap.
    const int width = rows.isEmpty() ? 0 : int(rows.first().size());
    Bitmap bitmap(width, int(rows.size()));
    for (int y = 0; y < bitmap.height(); ++y) {
        // Every row must be as wide as the first one.
        Q_ASSERT(rows[y].size() == width);
        for (int x = 0; x < width; ++x) {
            // A symbol missing from the palette gets a colour that is not in it, so art shows that
            // pixel as '?'.
            ColorRef color = 0x123456;
            for (const PaletteEntry& entry : kPalette) {
                if (entry.symbol == rows[y][x])
                    color = entry.color;
            }
            bitmap.scanLine(y)[x] = color;
        }
    }
    return bitmap;
}

TWaveData allWords(std::uint32_t word)
{
    TWaveData data;
    data.fill(word);
    return data;
}

void paintBlock(Bitmap& bitmap, int x1, int y1, int x2, int y2, ColorRef color)
{
    for (int y = y1; y < y2; ++y) {
        for (int x = x1; x < x2; ++x) {
            // Checking each pixel against the bounds means blocks partly or wholly outside paint
            // only what lies inside. With x2 <= x1 or y2 <= y1, nothing is painted.
            if (x >= 0 && x < bitmap.width() && y >= 0 && y < bitmap.height())
                bitmap.scanLine(y)[x] = color;
        }
    }
}

QList<QPoint> pixelsOf(const Bitmap& bitmap, ColorRef color)
{
    QList<QPoint> points;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            if (bitmap.pixel(x, y) == color)
                points << QPoint(x, y);
        }
    }
    return points;
}

void verifyCommonDefaults(const VisualizerBase& visualizer, int width, int height)
{
    QCOMPARE(visualizer.Mode(), kDrawModeLine);
    QCOMPARE(visualizer.Pen(), kWhite);
    QCOMPARE(visualizer.BackColor(), kBlack);
    QVERIFY(visualizer.FrameClear());
    QVERIFY(!visualizer.isBackgroundUsed());
    // Comparing text pictures makes a failure show the pixels themselves.
    QCOMPARE(art(visualizer.frame()), art(Bitmap(width, height)));
    QCOMPARE(art(visualizer.background()), art(Bitmap(width, height)));
}

RecordingTarget::RecordingTarget(int width, int height)
    : screen(width, height, 0x123456)
{
}

void RecordingTarget::copyFrom(const Bitmap& source, int x, int y, int width, int height)
{
    // The rectangle is recorded as asked, before copyRect clips it.
    copies << QRect(x, y, width, height);
    screen.copyRect(x, y, source, 0, 0, width, height);
}

} // namespace drawtest
