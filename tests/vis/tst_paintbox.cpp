#include "draw/bitmap.h"
#include "draw/colorref.h"
#include "vis/paintbox.h"

#include <QtTest>

namespace {

// A source whose every pixel tells where it lies.
Bitmap numberedBitmap(int width, int height)
{
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bitmap.setPixel(x, y, rgbColor(std::uint8_t(x), std::uint8_t(y), 7));
    }
    return bitmap;
}

} // namespace

class TestPaintBox : public QObject {
    Q_OBJECT

private slots:
    void copiesTheClippedRectangle_data();
    void copiesTheClippedRectangle();
    void scalesByWholePixels_data();
    void scalesByWholePixels();
};

void TestPaintBox::copiesTheClippedRectangle_data()
{
    // The copied rectangle as the visualizers give it: x, y, width, height.
    QTest::addColumn<QList<int>>("copied");
    QTest::addColumn<QSize>("sourceSize");
    QTest::addColumn<QRect>("covered");
    QTest::newRow("a whole frame, its last rows and columns cut")
        << QList<int> { 0, 0, 80, 80 } << QSize(80, 80) << QRect(0, 0, 78, 78);
    QTest::newRow("inside") << QList<int> { 10, 20, 5, 6 } << QSize(80, 80) << QRect(10, 20, 5, 6);
    QTest::newRow("over the top-left corner")
        << QList<int> { -3, -4, 10, 10 } << QSize(80, 80) << QRect(0, 0, 7, 6);
    QTest::newRow("over the bottom-right corner")
        << QList<int> { 70, 75, 20, 20 } << QSize(80, 80) << QRect(70, 75, 8, 3);
    QTest::newRow("a smaller source")
        << QList<int> { 0, 0, 80, 80 } << QSize(30, 20) << QRect(0, 0, 30, 20);
    QTest::newRow("outside") << QList<int> { 78, 0, 10, 10 } << QSize(80, 80) << QRect();
    QTest::newRow("negative size") << QList<int> { 5, 5, -4, 10 } << QSize(80, 80) << QRect();
    QTest::newRow("far away") << QList<int> { -2147483647, 2147483000, 80, 80 } << QSize(80, 80)
                              << QRect();
}

void TestPaintBox::copiesTheClippedRectangle()
{
    // A copy replaces exactly the part of the rectangle that lies inside both the surface and the
    // source, taken from the source's top-left corner; everything else stays transparent.
    QFETCH(QList<int>, copied);
    QFETCH(QSize, sourceSize);
    QFETCH(QRect, covered);
    PaintBox box(78, 78);
    const Bitmap source = numberedBitmap(sourceSize.width(), sourceSize.height());
    const int x0 = copied[0];
    const int y0 = copied[1];
    box.copyFrom(source, x0, y0, copied[2], copied[3]);

    QCOMPARE(box.hasFrame(), !covered.isEmpty());
    const QImage& image = box.frameImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb expected
                = covered.contains(x, y) ? argbFromColorRef(source.pixel(x - x0, y - y0)) : 0u;
            if (image.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
        }
    }
}

void TestPaintBox::scalesByWholePixels_data()
{
    // The device ratio, the device pixels per frame pixel and where the frame's corner lands.
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("corner");
    QTest::newRow("1") << 1.0 << 1 << 0;
    QTest::newRow("1.25") << 1.25 << 1 << 10;
    QTest::newRow("1.5") << 1.5 << 1 << 20;
    QTest::newRow("2") << 2.0 << 2 << 0;
    QTest::newRow("2.5") << 2.5 << 2 << 20;
}

void TestPaintBox::scalesByWholePixels()
{
    // Every frame pixel is shown as an equal square of device pixels, whatever the scale.
    QFETCH(qreal, ratio);
    QFETCH(int, scale);
    QFETCH(int, corner);
    PaintBox box(80, 80);
    const Bitmap source = numberedBitmap(80, 80);
    box.copyFrom(source, 0, 0, 80, 80);

    const int extent = qRound(80 * ratio);
    QImage device(extent, extent, QImage::Format_ARGB32_Premultiplied);
    device.setDevicePixelRatio(ratio);
    device.fill(Qt::black);
    box.render(&device);

    for (int y = 0; y < 80 * scale; ++y) {
        for (int x = 0; x < 80 * scale; ++x) {
            const QRgb expected = argbFromColorRef(source.pixel(x / scale, y / scale));
            if (device.pixel(corner + x, corner + y) != expected)
                QFAIL(qPrintable(QStringLiteral("device pixel %1, %2").arg(x).arg(y)));
        }
    }
}

QTEST_MAIN(TestPaintBox)
#include "tst_paintbox.moc"
