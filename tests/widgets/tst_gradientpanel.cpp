#include "colorcompare.h"
#include "widgets/gradientpanel.h"
#include "widgets/gradientsplitter.h"

#include <QSplitterHandle>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestGradientPanel : public QObject {
    Q_OBJECT

private slots:
    void gradientPanelPaintsGradientAndFrame();
    void splitterHandleFollowsItsColour();
};

void TestGradientPanel::gradientPanelPaintsGradientAndFrame()
{
    // The panel is framed in the border colour and its gradient runs from the start colour at the
    // top to the end colour at the bottom; the theme's setters repaint it in new colours.
    GradientPanel panel;
    panel.resize(40, 100);
    panel.setGradientColors(Qt::white, QColor(91, 173, 255));
    panel.setFrameColor(QColor(0, 128, 255));
    QImage image = panel.grab().toImage();
    QCOMPARE(image.pixelColor(0, 50), QColor(0, 128, 255));
    QCOMPARE(image.pixelColor(39, 99), QColor(0, 128, 255));
    QVERIFY(near(image.pixelColor(20, 1), Qt::white));
    QVERIFY(near(image.pixelColor(20, 98), QColor(91, 173, 255)));

    panel.setGradientColorStop(QColor(255, 0, 0));
    panel.setFrameColor(QColor(0, 255, 0));
    image = panel.grab().toImage();
    QCOMPARE(image.pixelColor(0, 50), QColor(0, 255, 0));
    QVERIFY(near(image.pixelColor(20, 98), QColor(255, 0, 0)));

    panel.setFrameVisible(false);
    image = panel.grab().toImage();
    QVERIFY(image.pixelColor(0, 50) != QColor(0, 255, 0));

    // Without a start colour of its own the panel starts from a light tint of its end colour, and
    // keeps doing so when the theme changes that colour.
    panel.setGradientColors(QColor(), QColor(0, 0, 255));
    QVERIFY(near(panel.gradientColorStart(), QColor(204, 204, 255)));
    QVERIFY(near(panel.grab().toImage().pixelColor(20, 0), QColor(204, 204, 255)));
    panel.setGradientColorStop(QColor(255, 0, 0));
    QVERIFY(near(panel.gradientColorStart(), QColor(255, 204, 204)));
}

void TestGradientPanel::splitterHandleFollowsItsColour()
{
    // The pane splitter's handle runs from white to the splitter colour, which the theme can
    // change.
    GradientSplitter splitter(Qt::Horizontal);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.setHandleWidth(5);
    splitter.resize(100, 50);
    QSplitterHandle* handle = splitter.handle(1);
    handle->resize(5, 50);
    QCOMPARE(splitter.gradientColorStop(), QColor(62, 158, 255));
    QImage image = handle->grab().toImage();
    QVERIFY(near(image.pixelColor(0, 25), Qt::white, 60));
    QVERIFY(near(image.pixelColor(4, 25), QColor(62, 158, 255), 50));
    splitter.setGradientColorStop(QColor(255, 0, 0));
    image = handle->grab().toImage();
    QVERIFY(near(image.pixelColor(4, 25), QColor(255, 0, 0), 50));
}

QTEST_MAIN(TestGradientPanel)
#include "tst_gradientpanel.moc"
