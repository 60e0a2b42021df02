#include "draw/circlescope.h"
#include "draw/drawmode.h"
#include "drawtestsupport.h"

#include <QTest>

#include <cmath>

using namespace drawtest;

namespace {

constexpr int kSize = 80; // the panel's frame
constexpr int kPanelRadius = 38; // set by the start-up

double distance(const QPoint& p, const QPoint& centre)
{
    return std::hypot(p.x() - centre.x(), p.y() - centre.y());
}

// The smallest and largest distance of the painted pixels from the centre.
std::pair<double, double> distanceRange(const QList<QPoint>& pixels, const QPoint& centre)
{
    double nearest = 1e9;
    double farthest = 0;
    for (const QPoint& p : pixels) {
        nearest = std::min(nearest, distance(p, centre));
        farthest = std::max(farthest, distance(p, centre));
    }
    return { nearest, farthest };
}

} // namespace

class TestCircleScope : public QObject {
    Q_OBJECT

private slots:
    void defaults();
    void smallRing_data();
    void smallRing();
    void panelRingAtSilence();
    void radiusRange_data();
    void radiusRange();
    void strideReadsPastTheBufferAsSilence();
    void backgroundAndFrameClear();
};

void TestCircleScope::defaults()
{
    // A new scope reads every other word onto a ring of radius 30 that full scale moves by 15
    // pixels; the rest it shares with the other visualizers.
    const TCircleScope scope(9, 7);
    QCOMPARE(scope.Radius(), 30);
    QCOMPARE(scope.Offset(), 30);
    QCOMPARE(scope.Res(), 2);
    verifyCommonDefaults(scope, 9, 7);
}

void TestCircleScope::smallRing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<quint32>("firstWord");
    QTest::addColumn<QByteArrayList>("expected");

    // Radius 2 around (3, 3): the points run (3, 5), (3, 4), (4, 4), (4, 3), (4, 2), (3, 2),
    // (2, 2), (2, 3), (2, 4) and back to (3, 4) for the last ones. Pixel mode sets them all but the
    // first, wherever the first lies.
    const QByteArrayList pointsButTheFirst { ".......", ".......", "..###..", "..#.#..", "..###..",
        ".......", "......." };
    QTest::newRow("line: a closed ring") << kDrawModeLine << quint32 { 0 }
                                         << QByteArrayList { ".......", ".......", "..###..",
                                                "..#.#..", "..###..", "...#...", "......." };
    QTest::newRow("solid: spokes paint the centre, the chord the last end")
        << kDrawModeSolid << quint32 { 0 }
        << QByteArrayList { ".......", ".......", ".......", "...#...", "...#...", ".......",
               "......." };
    QTest::newRow("pixel: every point but the first")
        << kDrawModePixel << quint32 { 0 } << pointsButTheFirst;
    QTest::newRow("unknown mode: nothing") << 5 << quint32 { 0 }
                                           << QByteArrayList { ".......", ".......", ".......",
                                                  ".......", ".......", ".......", "......." };
    // A loud first word puts the first point at (3, 19), far below the frame.
    QTest::newRow("line: far first point") << kDrawModeLine << quint32 { 0x7FFF7FFF }
                                           << QByteArrayList { ".......", ".......", "..###..",
                                                  "..#.#..", "..###..", "...#...", "...#..." };
    QTest::newRow("solid: the closing chord runs to the far first point")
        << kDrawModeSolid << quint32 { 0x7FFF7FFF }
        << QByteArrayList { ".......", ".......", ".......", "...#...", "...#...", "...#...",
               "...#..." };
    QTest::newRow("pixel: the far first point is not drawn")
        << kDrawModePixel << quint32 { 0x7FFF7FFF } << pointsButTheFirst;
}

void TestCircleScope::smallRing()
{
    // The ring starts below the centre and is closed by a line back to the first point: in line
    // mode that closes the ring, in solid mode it is the chord from the last spoke's end, in pixel
    // mode the pen never moved and it paints nothing.
    QFETCH(int, mode);
    QFETCH(quint32, firstWord);
    QFETCH(QByteArrayList, expected);

    TCircleScope scope(7, 7);
    scope.setRadius(2);
    scope.setMode(mode);
    TWaveData wave {};
    wave[0] = firstWord;
    RecordingTarget target(7, 7);
    scope.Draw(target, wave, 3, 3);
    QCOMPARE(art(scope.frame()), expected);
}

void TestCircleScope::panelRingAtSilence()
{
    // At silence the panel's scope draws one closed ring of radius 38 around (40, 40), pulled in by
    // the truncation toward the centre, reaching 2 pixels from each edge.
    TCircleScope scope(kSize, kSize);
    scope.setRadius(kPanelRadius);
    RecordingTarget target(kSize, kSize);
    scope.Draw(target, TWaveData {}, 40, 40);

    const QList<QPoint> ring = pixelsOf(scope.frame(), kWhite);
    const auto [nearest, farthest] = distanceRange(ring, QPoint(40, 40));
    QVERIFY2(nearest >= kPanelRadius - 2, qPrintable(QString::number(nearest)));
    QVERIFY2(farthest <= kPanelRadius, qPrintable(QString::number(farthest)));
    for (const QPoint& extreme : { QPoint(40, 78), QPoint(77, 40), QPoint(40, 3), QPoint(3, 40) })
        QVERIFY2(ring.contains(extreme),
            qPrintable(QStringLiteral("(%1, %2) missing").arg(extreme.x()).arg(extreme.y())));
    // Closed: every pixel of the ring touches two others.
    for (const QPoint& p : ring) {
        int neighbours = 0;
        for (const QPoint& q : ring)
            neighbours += (q != p && std::abs(q.x() - p.x()) <= 1 && std::abs(q.y() - p.y()) <= 1);
        QVERIFY2(neighbours >= 2, qPrintable(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y())));
    }
    QCOMPARE(target.copies, QList<QRect> { QRect(0, 0, kSize, kSize) });
}

void TestCircleScope::radiusRange_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<quint32>("word");
    QTest::addColumn<int>("radius");

    QTest::newRow("loudest, pixel") << kDrawModePixel << quint32 { 0x7FFF7FFF } << 52;
    QTest::newRow("quietest, pixel") << kDrawModePixel << quint32 { 0x80008000 } << 23;
    QTest::newRow("loudest, line, mostly clipped") << kDrawModeLine << quint32 { 0x7FFF7FFF } << 52;
    QTest::newRow("quietest, line") << kDrawModeLine << quint32 { 0x80008000 } << 23;
}

void TestCircleScope::radiusRange()
{
    // With the panel's radius 38 and offset 30 the extreme words move the ring to radius 52, which
    // the frame clips to its corners, and to radius 23.
    QFETCH(int, mode);
    QFETCH(quint32, word);
    QFETCH(int, radius);

    TCircleScope scope(kSize, kSize);
    scope.setRadius(kPanelRadius);
    scope.setMode(mode);
    RecordingTarget target(kSize, kSize);
    scope.Draw(target, allWords(word), 40, 40);

    const QList<QPoint> ring = pixelsOf(scope.frame(), kWhite);
    QVERIFY(!ring.isEmpty());
    const auto [nearest, farthest] = distanceRange(ring, QPoint(40, 40));
    QVERIFY2(nearest >= radius - 2, qPrintable(QString::number(nearest)));
    QVERIFY2(farthest <= radius, qPrintable(QString::number(farthest)));
}

void TestCircleScope::strideReadsPastTheBufferAsSilence()
{
    // Point i shows word i × Res; with Res 9 the points from 228 on would read past the buffer and
    // show silence instead: the end of the ring, just before the bottom, is drawn at radius 38.
    TCircleScope scope(kSize, kSize);
    scope.setRadius(kPanelRadius);
    scope.setRes(9);
    scope.setMode(kDrawModePixel);
    RecordingTarget target(kSize, kSize);
    scope.Draw(target, allWords(0x80008000), 40, 40);

    int outer = 0;
    for (const QPoint& p : pixelsOf(scope.frame(), kWhite)) {
        const double d = distance(p, QPoint(40, 40));
        if (d > 30) {
            QVERIFY2(d >= kPanelRadius - 2 && p.x() <= 40 && p.y() > 40,
                qPrintable(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y())));
            ++outer;
        } else {
            QVERIFY(d >= 21 && d <= 23);
        }
    }
    QVERIFY(outer > 0);
}

void TestCircleScope::backgroundAndFrameClear()
{
    // A cleared frame takes the back colour and then the whole background bitmap; a picture
    // smaller than the frame leaves the rest of the background as it was. Without FrameClear the
    // last frame stays underneath.
    TCircleScope scope(9, 9);
    scope.setRadius(2);
    scope.setBackColor(kBlue);
    RecordingTarget target(9, 9);
    scope.Draw(target, TWaveData {}, 3, 3);
    QCOMPARE(art(scope.frame())[0], QByteArray("bbbbbbbbb"));

    scope.SetBackGround(true, fromArt({ "gg", "gg" }));
    scope.Draw(target, TWaveData {}, 3, 3);
    QCOMPARE(art(scope.frame()),
        (QByteArrayList { "gg.......", "gg.......", "..###....", "..#.#....", "..###....",
            "...#.....", ".........", ".........", "........." }));

    scope.setFrameClear(false);
    scope.Draw(target, TWaveData {}, 5, 5);
    QCOMPARE(art(scope.frame()),
        (QByteArrayList { "gg.......", "gg.......", "..###....", "..#.#....", "..#####..",
            "...##.#..", "....###..", ".....#...", "........." }));
    QCOMPARE(art(target.screen), art(scope.frame()));
}

QTEST_APPLESS_MAIN(TestCircleScope)
#include "tst_circlescope.moc"
