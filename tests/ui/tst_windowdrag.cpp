/*
 * Tests how the play form is dragged: a snapping function that puts a window rectangle on the
 * edges of an available area it comes near, dragging by the background or the caption while the
 * left button is held, and controls that keep the window still. The snap cases are data rows read
 * back through QFETCH. The drag tests build a form over a fresh data folder and send mouse events
 * straight to its child widgets, so no real pointer moves.
 */
#include "testsupport.h"
#include "ui/playform.h"
#include "ui/programobjects.h"
#include "ui/windowdrag.h"
#include "widgets/gradientpanel.h"
#include "widgets/imagebutton.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSlider>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Maps the global point into the target for the event's local position and delivers the event at
// once with sendEvent, so the handler has run when this returns; button is the one that changes,
// held is the set still down after the event.
void sendMouse(QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
    Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, held,
        Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

class TestWindowDrag : public QObject {
    Q_OBJECT

private slots:
    void snapToEdges_data();
    void snapToEdges();
    void dragIsTranslucentWhileHeldAndSnaps_data();
    void dragIsTranslucentWhileHeldAndSnaps();
    void controlsDoNotDrag();
};

void TestWindowDrag::snapToEdges_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QPoint>("expected");

    const QRect screen(0, 0, 800, 600);
    QTest::newRow("away from the edges") << screen << QPoint(100, 50) << QPoint(100, 50);
    QTest::newRow("near left") << screen << QPoint(7, 50) << QPoint(0, 50);
    QTest::newRow("10 pixels is near") << screen << QPoint(10, 50) << QPoint(0, 50);
    QTest::newRow("11 pixels is not") << screen << QPoint(11, 50) << QPoint(11, 50);
    QTest::newRow("past the left edge") << screen << QPoint(-9, 50) << QPoint(0, 50);
    QTest::newRow("far past the left edge") << screen << QPoint(-40, 50) << QPoint(-40, 50);
    // The window is 370 wide, so at 425 its right edge is at 795, 5 short of 800; snapping puts
    // that edge on 800, giving a left of 800 - 370 = 430.
    QTest::newRow("near right") << screen << QPoint(425, 50) << QPoint(430, 50);
    QTest::newRow("near top") << screen << QPoint(100, 8) << QPoint(100, 0);
    // 95 + 508 puts the bottom at 603, 3 past 600, so the top moves to 600 - 508 = 92.
    QTest::newRow("near bottom") << screen << QPoint(100, 95) << QPoint(100, 92);
    QTest::newRow("corner") << screen << QPoint(4, 96) << QPoint(0, 92);
    QTest::newRow("below a top panel")
        << QRect(0, 24, 800, 576) << QPoint(100, 30) << QPoint(100, 24);
    QTest::newRow("second screen")
        << QRect(800, 0, 1024, 768) << QPoint(806, 200) << QPoint(800, 200);
    // At a top of 3 the bottom is at 511, so both edges are within 10 pixels; the expected top of
    // 0 shows which edge is kept.
    QTest::newRow("window taller than the area: top wins")
        << QRect(0, 0, 800, 500) << QPoint(100, 3) << QPoint(100, 0);
}

void TestWindowDrag::snapToEdges()
{
    // A 370 x 508 window is put on each edge of the available area that it comes within 10
    // pixels of, inside or outside.
    QFETCH(QRect, area);
    QFETCH(QPoint, wanted);
    QFETCH(QPoint, expected);
    // The leading :: picks the free function, which the slot of the same name would otherwise hide
    // inside this class.
    QCOMPARE(::snapToEdges(QRect(wanted, QSize(370, 508)), area, 10), expected);
}

void TestWindowDrag::dragIsTranslucentWhileHeldAndSnaps_data()
{
    QTest::addColumn<QString>("handle");
    QTest::newRow("background") << u"MainPanel"_s;
    QTest::newRow("caption") << u"CAPLAB"_s;
}

void TestWindowDrag::dragIsTranslucentWhileHeldAndSnaps()
{
    // Pressing the background or the caption and moving drags the window, drawn at opacity 100 of
    // 255 while the button is held; it snaps to the screen's edge and is opaque after release.
    QFETCH(QString, handle);
    testsupport::DataFolder folder;
    ProgramObjects objects(folder.root());
    TPlayForm form(objects);
    // Starting at 200, 40 means the move by -50, 30 below should land the frame at 150, 70.
    form.move(200, 40);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWidget* target = form.findChild<QWidget*>(handle);
    const QRect area = form.screen()->availableGeometry();

    const QPoint start = target->mapToGlobal(QPoint(20, 5));
    sendMouse(target, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // The press alone, before any move, already makes the window translucent.
    QCOMPARE(form.windowOpacity(), 100.0 / 255.0);

    sendMouse(target, QEvent::MouseMove, start + QPoint(-50, 30), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(form.frameGeometry().topLeft(), QPoint(150, 70));
    QCOMPARE(form.windowOpacity(), 100.0 / 255.0);

    // Within 10 pixels of the left edge of the available area.
    const int toEdge = form.frameGeometry().left() - area.left() - 6;
    sendMouse(
        target, QEvent::MouseMove, start + QPoint(-50 - toEdge, 30), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(form.frameGeometry().left(), area.left());

    sendMouse(target, QEvent::MouseButtonRelease, start + QPoint(-50 - toEdge, 30), Qt::LeftButton,
        Qt::NoButton);
    QCOMPARE(form.windowOpacity(), 1.0);
    // After the release, a move with no button held must leave the window where it rested.
    const QPoint rest = form.pos();
    sendMouse(target, QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
    QCOMPARE(form.pos(), rest);
}

void TestWindowDrag::controlsDoNotDrag()
{
    // Pressing a control that takes the mouse itself (the volume slider, a title image) leaves
    // the window where it is and opaque.
    testsupport::DataFolder folder;
    ProgramObjects objects(folder.root());
    TPlayForm form(objects);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QPoint before = form.pos();
    QTest::mousePress(form.layout().transport.VOLTRACK, Qt::LeftButton, {}, QPoint(5, 10));
    // An opacity still at 1 shows that the press did not start a drag.
    QCOMPARE(form.windowOpacity(), 1.0);
    QTest::mouseRelease(form.layout().transport.VOLTRACK, Qt::LeftButton, {}, QPoint(5, 10));
    QTest::mousePress(form.layout().title.MINIMG, Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(form.windowOpacity(), 1.0);
    QCOMPARE(form.pos(), before);
}

QTEST_MAIN(TestWindowDrag)
#include "tst_windowdrag.moc"
