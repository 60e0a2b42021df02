/*
 * Runs keptInside once per keptInside_data row and checks that the top-left corner it gives for a
 * window frame within an available area matches the expected corner.
 */
#include "widgets/screenfit.h"

#include <QTest>

// A window goes where it is asked wherever it fits, and otherwise only as far as it must.
class TestScreenFit : public QObject {
    Q_OBJECT

private slots:
    void keptInside_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("corner");

        const QRect large(0, 0, 1920, 1050);
        const QRect small(0, 0, 800, 600); // 1600 × 1200 at twice the scale
        QTest::newRow("fits") << QRect(384, 151, 370, 508) << large << QPoint(384, 151);
        QTest::newRow("fits exactly") << QRect(430, 92, 370, 508) << small << QPoint(430, 92);
        // The bottom edge, 151 + 508 = 659, passes 600, so the frame rises to 600 − 508 = 92 and
        // keeps its x.
        QTest::newRow("bottom off") << QRect(384, 151, 370, 508) << small << QPoint(384, 92);
        // The right edge, 700 + 370 = 1070, passes 800, so x becomes 800 − 370 = 430.
        QTest::newRow("right off") << QRect(700, 10, 370, 508) << small << QPoint(430, 10);
        QTest::newRow("area after a panel")
            << QRect(0, 0, 370, 508) << QRect(48, 32, 800, 568) << QPoint(48, 32);
        // Too large both ways, the frame goes to the area's top-left corner.
        QTest::newRow("larger than the area")
            << QRect(384, 151, 370, 508) << QRect(0, 0, 320, 240) << QPoint(0, 0);
        // Negative x works the same way; the bottom, 1408, passes 1024, so y becomes 1024 − 508 =
        // 516.
        QTest::newRow("second screen left of the first")
            << QRect(-600, 900, 370, 508) << QRect(-1280, 0, 1280, 1024) << QPoint(-600, 516);
    }

    void keptInside()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, area);
        QFETCH(QPoint, corner);
        QCOMPARE(::keptInside(frame, area), corner);
    }
};

QTEST_GUILESS_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
