#include "draw/bitmaptarget.h"
#include "draw/colorref.h"
#include "drawtestsupport.h"

#include <QTest>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <utility>

using namespace drawtest;

namespace {

using PixelSet = std::set<std::pair<int, int>>;

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The line rule written out directly: one pixel per step along the longer axis, from the start up
// to but not including the end, on the other axis the pixel nearest the ideal line, the smaller
// coordinate at a tie. Only pixels inside width × height are kept.
PixelSet referenceLine(
    std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, int width, int height)
{
    PixelSet pixels;
    const std::int64_t dx = x2 - x1;
    const std::int64_t dy = y2 - y1;
    const bool flat = std::abs(dx) >= std::abs(dy);
    const std::int64_t steps = flat ? std::abs(dx) : std::abs(dy);
    for (std::int64_t i = 0; i < steps; ++i) {
        const std::int64_t along = flat ? dy * i : dx * i;
        std::int64_t nearest = floorDiv(along, steps);
        if (2 * (along - nearest * steps) > steps)
            ++nearest;
        const std::int64_t x = flat ? x1 + (dx > 0 ? i : -i) : x1 + nearest;
        const std::int64_t y = flat ? y1 + nearest : y1 + (dy > 0 ? i : -i);
        if (x >= 0 && x < width && y >= 0 && y < height)
            pixels.insert({ int(x), int(y) });
    }
    return pixels;
}

PixelSet paintedPixels(const Bitmap& bitmap)
{
    PixelSet pixels;
    for (const QPoint& p : pixelsOf(bitmap, kWhite))
        pixels.insert({ p.x(), p.y() });
    return pixels;
}

Bitmap lineOn(int width, int height, int x1, int y1, int x2, int y2)
{
    Bitmap bitmap(width, height);
    bitmap.setPenColor(kWhite);
    bitmap.moveTo(x1, y1);
    bitmap.lineTo(x2, y2);
    return bitmap;
}

} // namespace

class TestBitmap : public QObject {
    Q_OBJECT

private slots:
    void lineRule_data();
    void lineRule();
    void linesMatchTheRuleEverywhere();
    void farLinesMatchTheRule_data();
    void farLinesMatchTheRule();
    void penCarriesOver();
    void rectangleHalfOpen_data();
    void rectangleHalfOpen();
    void setPixelClips();
    void copyRectClipsBothSides_data();
    void copyRectClipsBothSides();
    void copyOntoItself();
    void bitmapTargetAndDraw();
    void argbConversion_data();
    void argbConversion();
    void copyToArgb32KeepsRowStride();
};

void TestBitmap::lineRule_data()
{
    QTest::addColumn<int>("x1");
    QTest::addColumn<int>("y1");
    QTest::addColumn<int>("x2");
    QTest::addColumn<int>("y2");
    QTest::addColumn<QByteArrayList>("expected");

    QTest::newRow("horizontal") << 1 << 1 << 5 << 1
                                << QByteArrayList { ".......", ".####..", ".......", ".......",
                                       "......." };
    QTest::newRow("horizontal, drawn leftwards")
        << 5 << 1 << 1 << 1
        << QByteArrayList { ".......", "..####.", ".......", ".......", "......." };
    QTest::newRow("vertical") << 2 << 0 << 2 << 4
                              << QByteArrayList { "..#....", "..#....", "..#....", "..#....",
                                     "......." };
    QTest::newRow("diagonal") << 0 << 0 << 4 << 4
                              << QByteArrayList { "#......", ".#.....", "..#....", "...#...",
                                     "......." };
    QTest::newRow("flat, the tie takes the upper pixel")
        << 0 << 1 << 4 << 2
        << QByteArrayList { ".......", "###....", "...#...", ".......", "......." };
    QTest::newRow("flat, drawn backwards: the same tie")
        << 4 << 2 << 0 << 1
        << QByteArrayList { ".......", ".##....", "...##..", ".......", "......." };
    QTest::newRow("steep, the tie takes the left pixel")
        << 1 << 0 << 2 << 4
        << QByteArrayList { ".#.....", ".#.....", ".#.....", "..#....", "......." };
    QTest::newRow("steep, drawn backwards: the same tie")
        << 2 << 4 << 1 << 0
        << QByteArrayList { ".......", ".#.....", ".#.....", "..#....", "..#...." };
    QTest::newRow("zero length paints nothing")
        << 3 << 2 << 3 << 2
        << QByteArrayList { ".......", ".......", ".......", ".......", "......." };
    QTest::newRow("clipped at both ends")
        << -10 << 2 << 20 << 2
        << QByteArrayList { ".......", ".......", "#######", ".......", "......." };
    QTest::newRow("ends just beyond the edge")
        << 0 << 4 << 7 << 4
        << QByteArrayList { ".......", ".......", ".......", ".......", "#######" };
    QTest::newRow("starts just beyond the edge")
        << 7 << 0 << 0 << 0
        << QByteArrayList { ".######", ".......", ".......", ".......", "......." };
    QTest::newRow("beside the bitmap")
        << -1 << -5 << -1 << 10
        << QByteArrayList { ".......", ".......", ".......", ".......", "......." };
    QTest::newRow("corner to corner of the int range")
        << INT_MIN << INT_MIN << INT_MAX << INT_MAX
        << QByteArrayList { "#......", ".#.....", "..#....", "...#...", "....#.." };
    QTest::newRow("steep across the int range")
        << 3 << INT_MAX << 3 << INT_MIN
        << QByteArrayList { "...#...", "...#...", "...#...", "...#...", "...#..." };
}

void TestBitmap::lineRule()
{
    // A line paints its start and not its end, takes the upper or left pixel at a tie whichever
    // way it runs, and is clipped at the edges however far its ends lie.
    QFETCH(int, x1);
    QFETCH(int, y1);
    QFETCH(int, x2);
    QFETCH(int, y2);
    QFETCH(QByteArrayList, expected);

    QCOMPARE(art(lineOn(7, 5, x1, y1, x2, y2)), expected);
}

void TestBitmap::linesMatchTheRuleEverywhere()
{
    // Every line between points in and around a small bitmap paints exactly the pixels of the line
    // rule, so slopes, directions and clipping at each edge all agree with it.
    constexpr int kWidth = 7;
    constexpr int kHeight = 6;
    for (int x1 = -3; x1 <= kWidth + 2; ++x1) {
        for (int y1 = -3; y1 <= kHeight + 2; ++y1) {
            for (int x2 = -3; x2 <= kWidth + 2; ++x2) {
                for (int y2 = -3; y2 <= kHeight + 2; ++y2) {
                    const PixelSet actual = paintedPixels(lineOn(kWidth, kHeight, x1, y1, x2, y2));
                    if (actual != referenceLine(x1, y1, x2, y2, kWidth, kHeight)) {
                        const QByteArray picture
                            = art(lineOn(kWidth, kHeight, x1, y1, x2, y2)).join('\n');
                        QFAIL(qPrintable(QStringLiteral("line (%1, %2) to (%3, %4):\n%5")
                                             .arg(x1)
                                             .arg(y1)
                                             .arg(x2)
                                             .arg(y2)
                                             .arg(QString::fromLatin1(picture))));
                    }
                }
            }
        }
    }
}

void TestBitmap::farLinesMatchTheRule_data()
{
    QTest::addColumn<int>("x1");
    QTest::addColumn<int>("y1");
    QTest::addColumn<int>("x2");
    QTest::addColumn<int>("y2");

    QTest::newRow("flat, from far left") << -1000003 << -7 << 1000017 << 11;
    QTest::newRow("flat, from far right") << 1000017 << 11 << -1000003 << -7;
    QTest::newRow("steep, from far above") << -9 << -999999 << 13 << 1000001;
    QTest::newRow("steep, from far below") << 13 << 1000001 << -9 << -999999;
    QTest::newRow("shallow, entering late") << -4000 << 0 << 4003 << 5;
}

void TestBitmap::farLinesMatchTheRule()
{
    // A line whose ends lie far outside still paints, inside the bitmap, exactly the pixels the
    // whole line would: clipping does not move the line.
    QFETCH(int, x1);
    QFETCH(int, y1);
    QFETCH(int, x2);
    QFETCH(int, y2);

    QCOMPARE(paintedPixels(lineOn(9, 8, x1, y1, x2, y2)), referenceLine(x1, y1, x2, y2, 9, 8));
}

void TestBitmap::penCarriesOver()
{
    // moveTo paints nothing; each lineTo starts where the last one ended, so a joint is painted
    // once, by the segment that starts there, and the last end point stays unpainted.
    Bitmap bitmap(6, 4);
    bitmap.setPenColor(kWhite);
    bitmap.moveTo(0, 0);
    bitmap.lineTo(3, 0);
    bitmap.lineTo(3, 3);
    bitmap.setPenColor(kRed);
    bitmap.lineTo(0, 3);

    QCOMPARE(art(bitmap), (QByteArrayList { "####..", "...#..", "...#..", ".rrr.." }));
    QCOMPARE(bitmap.penPosition(), (Bitmap::Point { 0, 3 }));
    QCOMPARE(bitmap.penColor(), kRed);
}

void TestBitmap::rectangleHalfOpen_data()
{
    QTest::addColumn<QRect>("corners"); // left, top, right, bottom as x1, y1, x2, y2
    QTest::addColumn<QByteArrayList>("expected");

    const auto corners
        = [](int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, y1), QPoint(x2, y2)); };
    QTest::newRow("inside") << corners(1, 1, 4, 3)
                            << QByteArrayList { "......", ".###..", ".###..", "......" };
    QTest::newRow("one pixel") << corners(5, 3, 6, 4)
                               << QByteArrayList { "......", "......", "......", ".....#" };
    QTest::newRow("no width") << corners(2, 0, 2, 4)
                              << QByteArrayList { "......", "......", "......", "......" };
    QTest::newRow("corners swapped")
        << corners(4, 3, 1, 1) << QByteArrayList { "......", "......", "......", "......" };
    QTest::newRow("beyond the edges")
        << corners(-5, -5, 100, 2) << QByteArrayList { "######", "######", "......", "......" };
    QTest::newRow("whole int range") << corners(INT_MIN, INT_MIN, INT_MAX, INT_MAX)
                                     << QByteArrayList { "######", "######", "######", "######" };
    QTest::newRow("beside the bitmap")
        << corners(6, 0, 9, 4) << QByteArrayList { "......", "......", "......", "......" };
}

void TestBitmap::rectangleHalfOpen()
{
    // A rectangle paints x1 <= x < x2 and y1 <= y < y2, clipped, and nothing when it is empty.
    QFETCH(QRect, corners);
    QFETCH(QByteArrayList, expected);

    Bitmap bitmap(6, 4);
    bitmap.fillRect(corners.left(), corners.top(), corners.right(), corners.bottom(), kWhite);
    QCOMPARE(art(bitmap), expected);
}

void TestBitmap::setPixelClips()
{
    // A pixel outside is dropped, including the ones that would wrap onto a neighbouring row.
    Bitmap bitmap(3, 2);
    for (const QPoint& p : { QPoint(-1, 1), QPoint(3, 0), QPoint(0, -1), QPoint(0, 2),
             QPoint(INT_MIN, INT_MAX), QPoint(INT_MAX, 0) })
        bitmap.setPixel(p.x(), p.y(), kWhite);
    bitmap.setPixel(2, 1, kRed);
    QCOMPARE(art(bitmap), (QByteArrayList { "...", "..r" }));
}

void TestBitmap::copyRectClipsBothSides_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("sourceX");
    QTest::addColumn<int>("sourceY");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QByteArrayList>("expected");

    QTest::newRow("whole source") << 1 << 1 << 0 << 0 << 3 << 3
                                  << QByteArrayList { ".....", ".rgb.", ".#y#.", ".bgr." };
    QTest::newRow("part of the source")
        << 0 << 0 << 1 << 1 << 2 << 1 << QByteArrayList { "y#...", ".....", ".....", "....." };
    QTest::newRow("destination off the top left")
        << -1 << -2 << 0 << 0 << 3 << 3 << QByteArrayList { "gr...", ".....", ".....", "....." };
    QTest::newRow("destination off the bottom right")
        << 3 << 2 << 0 << 0 << 3 << 3 << QByteArrayList { ".....", ".....", "...rg", "...#y" };
    QTest::newRow("source rectangle beyond the source")
        << 0 << 0 << 1 << 2 << 5 << 4 << QByteArrayList { "gr...", ".....", ".....", "....." };
    QTest::newRow("source corner before the source")
        << 0 << 0 << -1 << -1 << 3 << 3 << QByteArrayList { ".....", ".rg..", ".#y..", "....." };
    QTest::newRow("empty size") << 0 << 0 << 0 << 0 << 0 << 3
                                << QByteArrayList { ".....", ".....", ".....", "....." };
    QTest::newRow("negative size")
        << 0 << 0 << 0 << 0 << -3 << 3 << QByteArrayList { ".....", ".....", ".....", "....." };
    QTest::newRow("extreme corners")
        << INT_MIN << INT_MAX << INT_MAX << INT_MIN << INT_MAX << INT_MAX
        << QByteArrayList { ".....", ".....", ".....", "....." };
    QTest::newRow("huge size from the corner")
        << 0 << 0 << 0 << 0 << INT_MAX << INT_MAX
        << QByteArrayList { "rgb..", "#y#..", "bgr..", "....." };
}

void TestBitmap::copyRectClipsBothSides()
{
    // A copy takes only what lies inside the source and lands only inside the destination.
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, sourceX);
    QFETCH(int, sourceY);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QByteArrayList, expected);

    const Bitmap source = fromArt({ "rgb", "#y#", "bgr" });
    Bitmap bitmap(5, 4);
    bitmap.copyRect(x, y, source, sourceX, sourceY, width, height);
    QCOMPARE(art(bitmap), expected);
}

void TestBitmap::copyOntoItself()
{
    // Copying a bitmap onto itself with overlap moves the picture as it was before the copy.
    Bitmap bitmap = fromArt({ "rgb..", "#y#.." });
    bitmap.copyRect(1, 0, bitmap, 0, 0, 5, 2);
    QCOMPARE(art(bitmap), (QByteArrayList { "rrgb.", "##y#." }));
}

void TestBitmap::bitmapTargetAndDraw()
{
    // draw() places a picture at its own size; a BitmapTarget takes the top-left part of a frame.
    const Bitmap picture = fromArt({ "rg", "by" });
    Bitmap bitmap(3, 3, kWhite);
    bitmap.draw(1, 1, picture);
    QCOMPARE(art(bitmap), (QByteArrayList { "###", "#rg", "#by" }));

    BitmapTarget target(3, 2);
    target.copyFrom(bitmap, 1, 0, 2, 3);
    QCOMPARE(art(target.bitmap()), (QByteArrayList { ".##", ".#r" }));
}

void TestBitmap::argbConversion_data()
{
    QTest::addColumn<ColorRef>("color");
    QTest::addColumn<quint32>("argb");

    QTest::newRow("red") << ColorRef { 0x0000FF } << quint32 { 0xFFFF0000 };
    QTest::newRow("blue") << ColorRef { 0xFF0000 } << quint32 { 0xFF0000FF };
    QTest::newRow("mixed") << rgbColor(0x12, 0x34, 0x56) << quint32 { 0xFF123456 };
    QTest::newRow("black") << ColorRef { 0 } << quint32 { 0xFF000000 };
}

void TestBitmap::argbConversion()
{
    // A toolkit colour (0x00BBGGRR) turns into an opaque 0xAARRGGBB and back.
    QFETCH(ColorRef, color);
    QFETCH(quint32, argb);

    QCOMPARE(argbFromColorRef(color), argb);
    QCOMPARE(colorRefFromArgb(argb), color);
}

void TestBitmap::copyToArgb32KeepsRowStride()
{
    // A frame is written as opaque 0xAARRGGBB rows at the given stride, leaving the padding alone.
    const Bitmap bitmap = fromArt({ "rg", "b#" });
    std::uint32_t rows[6] = { 1, 1, 1, 1, 1, 1 };
    copyToArgb32(bitmap, rows, 3);
    const std::uint32_t expected[6] = { 0xFFFF0000, 0xFF00FF00, 1, 0xFF0000FF, 0xFFFFFFFF, 1 };
    QVERIFY(std::equal(std::begin(rows), std::end(rows), std::begin(expected)));
}

QTEST_APPLESS_MAIN(TestBitmap)
#include "tst_bitmap.moc"
