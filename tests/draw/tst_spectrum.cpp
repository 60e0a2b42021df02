#include "draw/drawmode.h"
#include "draw/spectrum.h"
#include "drawtestsupport.h"

#include <QTest>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace drawtest;

namespace {

constexpr int kSize = 80; // the panel's frame

TFFTData silence() { return TFFTData {}; }

TFFTData withBins(const QList<int>& bins, float magnitude)
{
    TFFTData data {};
    for (int bin : bins)
        data[std::size_t(bin)] = magnitude;
    return data;
}

TFFTData allBins(float magnitude)
{
    TFFTData data;
    data.fill(magnitude);
    return data;
}

// A line-mode bar as the frame should show it: column x painted from the bottom row up to row
// top, and the peak dot at row peak (either may lie outside).
void paintLineBar(Bitmap& frame, int x, int top, int peak)
{
    paintBlock(frame, x, top, x + 1, kSize, kWhite);
    paintBlock(frame, x, peak, x + 1, peak + 1, kWhite);
}

} // namespace

class TestSpectrum : public QObject {
    Q_OBJECT

private slots:
    void defaults();
    void barsRiseAndFall();
    void heightsStopAtZero();
    void barHeight_data();
    void barHeight();
    void binsShown_data();
    void binsShown();
    void solidColumns();
    void pixelMode();
    void unknownModeKeepsHeights();
    void frameClearOff();
    void backgroundPicture();
    void offsetMovesDrawingNotCopy();
};

void TestSpectrum::defaults()
{
    // A new spectrum shows one bin per bar, up to 100 pixels high, with yellow peaks and every bar
    // at 0; the rest it shares with the other visualizers.
    const TSpectrum spectrum(9, 7);
    QCOMPARE(spectrum.Height(), 100);
    QCOMPARE(spectrum.Width(), 5);
    QCOMPARE(spectrum.Res(), 1);
    QCOMPARE(spectrum.Peak(), kYellow);
    QCOMPARE(spectrum.PeakFallOff(), 1);
    QCOMPARE(spectrum.LineFallOff(), 3);
    QVERIFY(spectrum.DrawPeak());
    QCOMPARE(spectrum.peaks(), (std::array<std::int32_t, TSpectrum::kBarCount> {}));
    QCOMPARE(spectrum.fallOffs(), (std::array<std::int32_t, TSpectrum::kBarCount> {}));
    verifyCommonDefaults(spectrum, 9, 7);
}

void TestSpectrum::barsRiseAndFall()
{
    // A bar jumps to its height at once, then its top sinks 3 and its peak 1 pixel per frame down
    // to 0; line mode paints the peak in the pen colour and each frame is copied once, whole.
    TSpectrum spectrum(kSize, kSize);
    RecordingTarget target(kSize, kSize);
    constexpr int kBar = 3;
    struct Frame {
        float magnitude;
        int top; // topmost painted row of the bar
        int peak;
    };
    const Frame frames[] = { { 0.1f, 31, 30 }, { 0.0f, 34, 31 }, { 0.0f, 37, 32 } };
    for (const Frame& frame : frames) {
        spectrum.Draw(target, withBins({ TSpectrum::kFirstBin + kBar }, frame.magnitude), 0, 0);
        Bitmap expected(kSize, kSize);
        paintLineBar(expected, kBar, frame.top, frame.peak);
        QCOMPARE(art(spectrum.frame()), art(expected));
    }
    QCOMPARE(spectrum.fallOffs()[kBar], 44);
    QCOMPARE(spectrum.peaks()[kBar], 48);
    QCOMPARE(target.copies, QList<QRect>(3, QRect(0, 0, kSize, kSize)));
    QCOMPARE(art(target.screen), art(spectrum.frame()));

    // The heights stop at 0, and peaks at 0 lie on the row below the frame.
    for (int i = 0; i < 60; ++i)
        spectrum.Draw(target, silence(), 0, 0);
    QCOMPARE(spectrum.fallOffs()[kBar], 0);
    QCOMPARE(spectrum.peaks()[kBar], 0);
    QCOMPARE(pixelsOf(spectrum.frame(), kWhite), QList<QPoint> {});
}

void TestSpectrum::heightsStopAtZero()
{
    // A bar or peak that would fall below 0 stops at 0, so it never reaches under its baseline
    // (visible once Y lifts the baseline into the frame).
    constexpr int kBar = 20;
    const TFFTData twoPixels = withBins({ TSpectrum::kFirstBin + kBar }, 0.004f);
    RecordingTarget target(kSize, kSize);

    TSpectrum bars(kSize, kSize);
    bars.setDrawPeak(false);
    bars.Draw(target, twoPixels, 0, -5);
    bars.Draw(target, silence(), 0, -5);
    QCOMPARE(art(bars.frame()), art(Bitmap(kSize, kSize)));

    TSpectrum peaks(kSize, kSize);
    peaks.setPeakFallOff(5);
    peaks.Draw(target, twoPixels, 0, -5);
    peaks.Draw(target, silence(), 0, -5);
    Bitmap expected(kSize, kSize);
    paintBlock(expected, 0, 75, kSize, 76, kWhite);
    QCOMPARE(art(peaks.frame()), art(expected));
}

void TestSpectrum::barHeight_data()
{
    QTest::addColumn<float>("magnitude");
    QTest::addColumn<int>("heightLimit");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("peak");

    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    QTest::newRow("0.1 gives 50 pixels") << 0.1f << 100 << 31 << 30;
    QTest::newRow("the sign is ignored") << -0.1f << 100 << 31 << 30;
    QTest::newRow("0.25 is held at 100, beyond the top") << 0.25f << 100 << 0 << -20;
    QTest::newRow("a lower height limit") << 0.1f << 30 << 51 << 50;
    QTest::newRow("below one pixel") << 0.0019f << 100 << kSize << kSize;
    QTest::newRow("one pixel shows only the peak") << 0.002f << 100 << kSize << 79;
    QTest::newRow("NaN counts as silence")
        << std::numeric_limits<float>::quiet_NaN() << 100 << kSize << kSize;
    QTest::newRow("infinity is held at the limit") << kInfinity << 100 << 0 << -20;
    QTest::newRow("huge magnitude is held at the limit") << 1e30f << 60 << 21 << 20;
}

void TestSpectrum::barHeight()
{
    // A magnitude becomes |m| × 500 pixels, truncated and limited by Height; values that are no
    // numbers or too large for a height neither crash nor wrap around.
    QFETCH(float, magnitude);
    QFETCH(int, heightLimit);
    QFETCH(int, top);
    QFETCH(int, peak);

    TSpectrum spectrum(kSize, kSize);
    spectrum.setHeight(heightLimit);
    RecordingTarget target(kSize, kSize);
    spectrum.Draw(target, withBins({ TSpectrum::kFirstBin + 7 }, magnitude), 0, 0);

    Bitmap expected(kSize, kSize);
    paintLineBar(expected, 7, top, peak);
    QCOMPARE(art(spectrum.frame()), art(expected));
}

void TestSpectrum::binsShown_data()
{
    QTest::addColumn<int>("res");
    QTest::addColumn<int>("x");
    QTest::addColumn<QList<int>>("loudBins"); // empty: every bin is loud
    QTest::addColumn<QList<int>>("columns"); // the columns that show a bar

    QTest::newRow("bin 5 is the first bar") << 1 << 0 << QList<int> { 5 } << QList<int> { 0 };
    QTest::newRow("bins 0 to 4 are never shown")
        << 1 << 0 << QList<int> { 0, 1, 2, 3, 4 } << QList<int> {};
    QTest::newRow("bin 84 is the last visible bar")
        << 1 << 0 << QList<int> { 84, 85 } << QList<int> { 79 };
    QTest::newRow("stride 2") << 2 << 0 << QList<int> { 7, 8 } << QList<int> { 1 };
    QTest::newRow("stride 3, last bar moved into view")
        << 3 << -100 << QList<int> { 389 } << QList<int> { 28 };
    QList<int> fromBar100;
    for (int column = 0; column <= 26; ++column)
        fromBar100 << column;
    QTest::newRow("stride 4 reads beyond the buffer as silence")
        << 4 << -100 << QList<int> {} << fromBar100;
    QTest::newRow("a negative stride reads before the buffer as silence")
        << -1 << 0 << QList<int> {} << QList<int> { 0, 1, 2, 3, 4, 5 };
}

void TestSpectrum::binsShown()
{
    // Bar i shows bin 5 + i × Res at column X + i; a bin outside the buffer reads as silence.
    QFETCH(int, res);
    QFETCH(int, x);
    QFETCH(QList<int>, loudBins);
    QFETCH(QList<int>, columns);

    TSpectrum spectrum(kSize, kSize);
    spectrum.setRes(res);
    spectrum.setDrawPeak(false);
    RecordingTarget target(kSize, kSize);
    spectrum.Draw(target, loudBins.isEmpty() ? allBins(0.1f) : withBins(loudBins, 0.1f), x, 0);

    Bitmap expected(kSize, kSize);
    for (int column : columns)
        paintBlock(expected, column, 31, column + 1, kSize, kWhite);
    QCOMPARE(art(spectrum.frame()), art(expected));
}

void TestSpectrum::solidColumns()
{
    // Solid mode draws 5-pixel columns one pixel apart, the last visible one cut to 2 pixels, with
    // the peak as a line in the peak colour that the column covers while the two are level.
    TSpectrum spectrum(kSize, kSize);
    spectrum.setMode(kDrawModeSolid);
    RecordingTarget target(kSize, kSize);

    spectrum.Draw(target, allBins(0.1f), 0, 0);
    Bitmap expected(kSize, kSize);
    for (int c = 0; c < kSize; c += 6)
        paintBlock(expected, c, 30, c + 5, kSize, kWhite);
    QCOMPARE(art(spectrum.frame()), art(expected));

    spectrum.Draw(target, silence(), 0, 0);
    expected.fill(kBlack);
    for (int c = 0; c < kSize; c += 6) {
        paintBlock(expected, c, 31, c + 5, 32, kYellow);
        paintBlock(expected, c, 33, c + 5, kSize, kWhite);
    }
    QCOMPARE(art(spectrum.frame()), art(expected));
    QCOMPARE(art(spectrum.frame())[40].right(4), QByteArray("#.##"));
    QCOMPARE(spectrum.frame().penColor(), kWhite);
}

void TestSpectrum::pixelMode()
{
    // Pixel mode paints the top pixel of each bar and its peak, so a rising and a falling bar both
    // show, and a silent bar shows nothing.
    TSpectrum spectrum(kSize, kSize);
    spectrum.setMode(kDrawModePixel);
    RecordingTarget target(kSize, kSize);

    spectrum.Draw(target, withBins({ TSpectrum::kFirstBin + 3 }, 0.1f), 0, 0);
    QCOMPARE(pixelsOf(spectrum.frame(), kWhite), (QList<QPoint> { { 3, 30 }, { 3, 31 } }));

    spectrum.Draw(target, silence(), 0, 0);
    QCOMPARE(pixelsOf(spectrum.frame(), kWhite), (QList<QPoint> { { 3, 31 }, { 3, 34 } }));

    spectrum.setDrawPeak(false);
    spectrum.Draw(target, silence(), 0, 0);
    QCOMPARE(pixelsOf(spectrum.frame(), kWhite), (QList<QPoint> { { 3, 37 } }));
}

void TestSpectrum::unknownModeKeepsHeights()
{
    // A mode without a rendering shows the bare background, but the bars still rise and fall
    // behind it.
    TSpectrum spectrum(kSize, kSize);
    spectrum.setMode(3);
    spectrum.setBackColor(kBlue);
    RecordingTarget target(kSize, kSize);
    spectrum.Draw(target, withBins({ TSpectrum::kFirstBin + 3 }, 0.1f), 0, 0);
    QCOMPARE(art(spectrum.frame()), art(Bitmap(kSize, kSize, kBlue)));

    spectrum.setMode(kDrawModeLine);
    spectrum.Draw(target, silence(), 0, 0);
    Bitmap expected(kSize, kSize, kBlue);
    paintLineBar(expected, 3, 34, 31);
    QCOMPARE(art(spectrum.frame()), art(expected));
}

void TestSpectrum::frameClearOff()
{
    // Without FrameClear each frame is drawn over the last one, so old bars stay visible.
    TSpectrum spectrum(kSize, kSize);
    spectrum.setFrameClear(false);
    spectrum.setBackColor(kBlue);
    RecordingTarget target(kSize, kSize);
    spectrum.Draw(target, withBins({ TSpectrum::kFirstBin + 3 }, 0.1f), 0, 0);
    spectrum.Draw(target, withBins({ TSpectrum::kFirstBin + 10 }, 0.1f), 0, 0);

    Bitmap expected(kSize, kSize);
    paintLineBar(expected, 3, 31, 30);
    paintLineBar(expected, 10, 31, 30);
    QCOMPARE(art(spectrum.frame()), art(expected));
}

void TestSpectrum::backgroundPicture()
{
    // A background picture is drawn at its own size over what the background held, and fills each
    // cleared frame while it is in use; switched off, the frame is cleared in the back colour.
    TSpectrum spectrum(kSize, kSize);
    spectrum.setBackColor(kBlue);
    RecordingTarget target(kSize, kSize);

    spectrum.SetBackGround(true, Bitmap(40, 20, kRed));
    spectrum.SetBackGround(true, Bitmap(10, 10, kGreen));
    QVERIFY(spectrum.isBackgroundUsed());
    spectrum.Draw(target, withBins({ TSpectrum::kFirstBin + 30 }, 0.1f), 0, 0);
    Bitmap expected(kSize, kSize);
    paintBlock(expected, 0, 0, 40, 20, kRed);
    paintBlock(expected, 0, 0, 10, 10, kGreen);
    QCOMPARE(art(spectrum.background()), art(expected));
    paintLineBar(expected, 30, 31, 30);
    QCOMPARE(art(spectrum.frame()), art(expected));

    spectrum.SetBackGround(false, Bitmap(0, 0));
    QVERIFY(!spectrum.isBackgroundUsed());
    spectrum.Draw(target, silence(), 0, 0);
    QCOMPARE(spectrum.frame().pixel(0, 0), kBlue);
    QCOMPARE(spectrum.frame().pixel(50, 50), kBlue);
}

void TestSpectrum::offsetMovesDrawingNotCopy()
{
    // X and Y move the bars inside the frame; the frame still goes whole to (0, 0) of the target.
    TSpectrum spectrum(kSize, kSize);
    RecordingTarget target(kSize + 10, kSize + 10);
    spectrum.Draw(target, withBins({ TSpectrum::kFirstBin }, 0.1f), 10, -5);

    Bitmap expected(kSize, kSize);
    // The baseline row 75 now lies inside the frame: the line paints its start there, and the
    // silent bars' peaks at height 0 sit on it.
    paintBlock(expected, 10, 26, 11, 76, kWhite);
    paintBlock(expected, 10, 25, 11, 26, kWhite);
    paintBlock(expected, 10, 75, kSize, 76, kWhite);
    QCOMPARE(art(spectrum.frame()), art(expected));
    QCOMPARE(target.copies, QList<QRect> { QRect(0, 0, kSize, kSize) });
}

QTEST_APPLESS_MAIN(TestSpectrum)
#include "tst_spectrum.moc"
