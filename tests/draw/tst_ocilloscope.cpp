#include "draw/drawmode.h"
#include "draw/ocilloscope.h"
#include "drawtestsupport.h"

#include <QTest>

#include <cstdint>

using namespace drawtest;

namespace {

constexpr int kSize = 80; // the panel's frame

// A word whose two channels add up to sum, split between them.
std::uint32_t wordWithSum(int sum)
{
    const int left = sum / 2;
    const int right = sum - left;
    return std::uint32_t(std::uint16_t(left)) | (std::uint32_t(std::uint16_t(right)) << 16);
}

// Channel sums that give amplitudes -3 to 3 at Offset 50 (each a little beyond n × 2621.4).
int sumFor(int amplitude)
{
    constexpr int kSums[] = { -7865, -5243, -2622, 0, 2622, 5243, 7865 };
    return kSums[amplitude + 3];
}

} // namespace

class TestOcilloScope : public QObject {
    Q_OBJECT

private slots:
    void defaults();
    void silence_data();
    void silence();
    void amplitude_data();
    void amplitude();
    void modes_data();
    void modes();
    void wordsBeyondTheBuffer_data();
    void wordsBeyondTheBuffer();
    void backgroundAndFrameClear();
};

void TestOcilloScope::defaults()
{
    // A new scope reads every word, and full scale moves a point by 25 pixels; the rest it shares
    // with the other visualizers.
    const TOcilloScope scope(9, 7);
    QCOMPARE(scope.Offset(), 50);
    QCOMPARE(scope.Res(), 1);
    verifyCommonDefaults(scope, 9, 7);
}

void TestOcilloScope::silence_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("from"); // row y is painted from x = from up to, not including, to
    QTest::addColumn<int>("to");

    QTest::newRow("line, as the panel draws it") << kDrawModeLine << -40 << 40 << 0 << kSize;
    QTest::newRow("line from the left edge") << kDrawModeLine << 0 << 0 << 0 << kSize;
    QTest::newRow("line starting inside") << kDrawModeLine << 10 << 5 << 10 << kSize;
    QTest::newRow("line ending before the frame") << kDrawModeLine << -300 << 5 << 0 << 0;
    QTest::newRow("line ending inside: x + 255 is its last pixel")
        << kDrawModeLine << -200 << 5 << 0 << 56;
    QTest::newRow("solid: every stroke is empty") << kDrawModeSolid << -40 << 40 << 0 << 0;
    QTest::newRow("pixel, as the panel draws it") << kDrawModePixel << -40 << 40 << 0 << kSize;
    QTest::newRow("pixel: point 0 is not drawn") << kDrawModePixel << 0 << 40 << 1 << kSize;
    QTest::newRow("an unknown mode draws nothing") << 3 << 0 << 40 << 0 << 0;
}

void TestOcilloScope::silence()
{
    // Silence draws a flat line at row Y from X to X + 255 in line mode, dots from X + 1 to X + 256
    // in pixel mode, and nothing in solid mode; the rest is clipped.
    QFETCH(int, mode);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, from);
    QFETCH(int, to);

    TOcilloScope scope(kSize, kSize);
    scope.setMode(mode);
    RecordingTarget target(kSize, kSize);
    scope.Draw(target, TWaveData {}, x, y);

    Bitmap expected(kSize, kSize);
    paintBlock(expected, from, y, to, y + 1, kWhite);
    QCOMPARE(art(scope.frame()), art(expected));
}

void TestOcilloScope::amplitude_data()
{
    QTest::addColumn<quint32>("word");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("amplitude");

    QTest::newRow("both channels at the top") << quint32 { 0x7FFF7FFF } << 50 << 24;
    QTest::newRow("both channels at the bottom") << quint32 { 0x80008000 } << 50 << -25;
    QTest::newRow("left channel only") << quint32 { 0x00007FFF } << 50 << 12;
    QTest::newRow("right channel only") << quint32 { 0x80000000 } << 50 << -12;
    QTest::newRow("channels cancel") << quint32 { 0x80017FFF } << 50 << 0;
    QTest::newRow("truncated toward zero, not down") << quint32 { 0x0000F5C3 } << 50 << 0;
    QTest::newRow("just beyond -1") << quint32 { 0x0000F5C2 } << 50 << -1;
    QTest::newRow("circle's offset, top") << quint32 { 0x7FFF7FFF } << 30 << 14;
    QTest::newRow("circle's offset, bottom") << quint32 { 0x80008000 } << 30 << -15;
    QTest::newRow("exactly -31 needs extended precision") << wordWithSum(-39835) << 102 << -31;
    QTest::newRow("a negative offset turns the wave over") << quint32 { 0x7FFF7FFF } << -50 << -24;
}

void TestOcilloScope::amplitude()
{
    // A word shows at Y + trunc(sum of its channels / 131070 × Offset), the quotient and product
    // kept in extended precision.
    QFETCH(quint32, word);
    QFETCH(int, offset);
    QFETCH(int, amplitude);

    TOcilloScope scope(kSize, kSize);
    scope.setOffset(offset);
    scope.setMode(kDrawModePixel);
    RecordingTarget target(kSize, kSize);
    scope.Draw(target, allWords(word), 0, 40);

    Bitmap expected(kSize, kSize);
    paintBlock(expected, 1, 40 + amplitude, kSize, 41 + amplitude, kWhite);
    QCOMPARE(art(scope.frame()), art(expected));
}

void TestOcilloScope::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArrayList>("expected");

    // The wave of modes(): amplitudes 0, 1, 2, 3, 2, 0, -2, -3, -1, 0, 1, 0, 0, ... around row 3.
    QTest::newRow("line") << kDrawModeLine
                          << QByteArrayList { ".......#....", "......##....", ".....#..#...",
                                 "#....#...#.#", ".#..#.....#.", "..#.#.......", "...#........" };
    QTest::newRow("solid") << kDrawModeSolid
                           << QByteArrayList { "............", ".......#....", "......##....",
                                  ".####.###.#.", "..###.......", "...#........", "............" };
    QTest::newRow("pixel") << kDrawModePixel
                           << QByteArrayList { ".......#....", "......#.....", "........#...",
                                  ".....#...#.#", ".#........#.", "..#.#.......", "...#........" };
    QTest::newRow("unknown") << 7
                             << QByteArrayList { "............", "............", "............",
                                    "............", "............", "............",
                                    "............" };
}

void TestOcilloScope::modes()
{
    // Line mode joins the points (each segment without its end), solid mode strokes from row Y to
    // each point (without the point), pixel mode sets the points from point 1 on.
    QFETCH(int, mode);
    QFETCH(QByteArrayList, expected);

    TWaveData wave {};
    const int amplitudes[] = { 0, 1, 2, 3, 2, 0, -2, -3, -1, 0, 1 };
    for (std::size_t k = 0; k < std::size(amplitudes); ++k)
        wave[k] = wordWithSum(sumFor(amplitudes[k]));

    TOcilloScope scope(12, 7);
    scope.setMode(mode);
    RecordingTarget target(12, 7);
    scope.Draw(target, wave, 0, 3);
    QCOMPARE(art(scope.frame()), expected);
}

void TestOcilloScope::wordsBeyondTheBuffer_data()
{
    QTest::addColumn<int>("res");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("loudTo"); // points drawn at the loud row up to this x, then silent

    // With Res 9, point 227 reads word 2043 and point 228 would read word 2052.
    QTest::newRow("stride 9 runs off the end") << 9 << -200 << 28;
    QTest::newRow("stride 8 stays inside") << 8 << -200 << 57;
    QTest::newRow("a negative stride reads before the start") << -1 << 0 << 1;
}

void TestOcilloScope::wordsBeyondTheBuffer()
{
    // Point i shows word i × Res; a word outside the buffer reads as silence.
    QFETCH(int, res);
    QFETCH(int, x);
    QFETCH(int, loudTo);

    TOcilloScope scope(kSize, kSize);
    scope.setRes(res);
    scope.setMode(kDrawModePixel);
    RecordingTarget target(kSize, kSize);
    scope.Draw(target, allWords(0x7FFF7FFF), x, 40);

    const int lastX = x + TOcilloScope::kLastPoint;
    Bitmap expected(kSize, kSize);
    paintBlock(expected, x + 1, 64, loudTo, 65, kWhite);
    paintBlock(expected, loudTo, 40, lastX + 1, 41, kWhite);
    QCOMPARE(art(scope.frame()), art(expected));
}

void TestOcilloScope::backgroundAndFrameClear()
{
    // With a background picture in use a frame starts from the picture, not the back colour;
    // without FrameClear it starts from the last frame. Each frame is copied once, whole, to (0,
    // 0).
    TOcilloScope scope(kSize, kSize);
    scope.setBackColor(kBlue);
    scope.SetBackGround(true, Bitmap(kSize, kSize, kRed));
    RecordingTarget target(kSize, kSize);
    scope.Draw(target, TWaveData {}, 0, 10);
    Bitmap expected(kSize, kSize, kRed);
    paintBlock(expected, 0, 10, kSize, 11, kWhite);
    QCOMPARE(art(scope.frame()), art(expected));

    scope.setFrameClear(false);
    scope.Draw(target, TWaveData {}, 0, 20);
    paintBlock(expected, 0, 20, kSize, 21, kWhite);
    QCOMPARE(art(scope.frame()), art(expected));
    QCOMPARE(art(target.screen), art(expected));
    QCOMPARE(target.copies, QList<QRect>(2, QRect(0, 0, kSize, kSize)));

    scope.setFrameClear(true);
    scope.SetBackGround(false, Bitmap());
    scope.Draw(target, TWaveData {}, 0, 30);
    expected.fill(kBlue);
    paintBlock(expected, 0, 30, kSize, 31, kWhite);
    QCOMPARE(art(scope.frame()), art(expected));
}

QTEST_APPLESS_MAIN(TestOcilloScope)
#include "tst_ocilloscope.moc"
