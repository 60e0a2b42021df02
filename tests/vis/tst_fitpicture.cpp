#include "vis/fitpicture.h"

#include <QImage>
#include <QtTest>

namespace {

// The smallest rectangle holding every pixel that is not white.
QRect paintedRect(const QImage& image)
{
    QRect painted;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                painted |= QRect(x, y, 1, 1);
        }
    }
    return painted;
}

QImage whiteBitmap(int side)
{
    QImage bitmap(side, side, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    return bitmap;
}

} // namespace

class TestFitPicture : public QObject {
    Q_OBJECT

private slots:
    void placesThePicture_data();
    void placesThePicture();
    void stretchesTheWholePicture();
};

void TestFitPicture::placesThePicture_data()
{
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QRect>("expected");
    const QSize box(80, 80);
    QTest::newRow("wide: bands above and below") << QSize(160, 100) << box << QRect(0, 15, 80, 50);
    QTest::newRow("square: shrunk without bands") << QSize(100, 100) << box << QRect(0, 0, 80, 80);
    QTest::newRow("small: enlarged") << QSize(40, 20) << box << QRect(0, 20, 80, 40);
    QTest::newRow("tall: bands left and right") << QSize(50, 100) << box << QRect(20, 0, 40, 80);
    // Offsets of x.5 go to the even neighbour: 2.5 to 2 (not 3), 1.5 to 2.
    QTest::newRow("top 2.5 rounds down") << QSize(160, 150) << box << QRect(0, 2, 80, 75);
    QTest::newRow("top 1.5 rounds up") << QSize(160, 154) << box << QRect(0, 2, 80, 77);
    QTest::newRow("left 2.5 rounds down") << QSize(75, 80) << box << QRect(2, 0, 75, 80);
    QTest::newRow("sizes truncated") << QSize(160, 99) << box << QRect(0, 16, 80, 49);
    QTest::newRow("zero box sides count as 100")
        << QSize(50, 50) << QSize(0, 0) << QRect(0, 0, 100, 100);
    QTest::newRow("zero-size picture draws nothing") << QSize(0, 0) << box << QRect();
    QTest::newRow("zero-height picture draws nothing") << QSize(30, 0) << box << QRect();
    QTest::newRow("a width that truncates to 0 draws nothing") << QSize(1, 1000) << box << QRect();
}

void TestFitPicture::placesThePicture()
{
    // The picture fills the box along its longer side, centred along the shorter one, on the
    // pixels the fixed rounding rules give; the rest stays white.
    QFETCH(QSize, pictureSize);
    QFETCH(QSize, box);
    QFETCH(QRect, expected);
    QImage picture(pictureSize, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QImage bitmap = whiteBitmap(120);
    FitPicture(picture, bitmap, box.width(), box.height());
    QCOMPARE(paintedRect(bitmap), expected);
}

void TestFitPicture::stretchesTheWholePicture()
{
    // The whole picture is scaled into its rectangle, not cut: the left and right halves of a
    // wide picture land on the left and right halves of the box.
    QImage picture(160, 100, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 80; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    }
    QImage bitmap = whiteBitmap(80);
    FitPicture(picture, bitmap, 80, 80);
    QCOMPARE(bitmap.pixel(1, 40), qRgb(255, 0, 0));
    QCOMPARE(bitmap.pixel(38, 40), qRgb(255, 0, 0));
    QCOMPARE(bitmap.pixel(41, 40), qRgb(0, 0, 255));
    QCOMPARE(bitmap.pixel(78, 40), qRgb(0, 0, 255));
    QCOMPARE(bitmap.pixel(40, 14), qRgb(255, 255, 255));
    QCOMPARE(bitmap.pixel(40, 65), qRgb(255, 255, 255));
}

QTEST_GUILESS_MAIN(TestFitPicture)
#include "tst_fitpicture.moc"
