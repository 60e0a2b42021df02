#include "widgets/imagebutton.h"
#include "widgets/imagelist.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestImageButton : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void imageButtonClicksOnlyWhenReleasedOverIt();
    void imageListGivesPicturesByIndex();
};

void TestImageButton::initTestCase() { initImageResources(); }

void TestImageButton::imageButtonClicksOnlyWhenReleasedOverIt()
{
    // A title image clicks on a left press and release over it, not when the release is
    // elsewhere or the button is another; the pointer over it is the "Down" hand and
    // the darker picture.
    ImageButton button(u":/title/close.png"_s, u":/title/close-hover.png"_s);
    button.resize(16, 16);
    QSignalSpy clicked(&button, &ImageButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(8, 8));
    QCOMPARE(clicked.size(), 1);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(40, 8));
    QCOMPARE(clicked.size(), 1);
    QTest::mouseClick(&button, Qt::RightButton, {}, QPoint(8, 8));
    QCOMPARE(clicked.size(), 1);
    QVERIFY(!button.pixmap().isNull());

    QEnterEvent enter(QPointF(8, 8), QPointF(8, 8), QPointF(8, 8));
    QApplication::sendEvent(&button, &enter);
    QCOMPARE(button.pixmap().toImage(), QPixmap(u":/title/close-hover.png"_s).toImage());
    QVERIFY(button.testAttribute(Qt::WA_SetCursor));
    QCOMPARE(button.cursor().hotSpot(), QPoint(0, 0));
    QVERIFY(!button.cursor().pixmap().isNull());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    QCOMPARE(button.pixmap().toImage(), QPixmap(u":/title/close.png"_s).toImage());
}

void TestImageButton::imageListGivesPicturesByIndex()
{
    // Indexes map to two-digit resource names; a missing picture gives an empty icon rather than
    // a failure.
    QCOMPARE(ImageList::path(5), u":/icons/05.png"_s);
    QCOMPARE(ImageList::path(26), u":/icons/26.png"_s);
    QVERIFY(!ImageList::icon(ImageList::kCheckMark).isNull());
    QVERIFY(ImageList::icon(99).isNull());
    QVERIFY(ImageList::icon(-1).isNull());
}

QTEST_MAIN(TestImageButton)
#include "tst_imagebutton.moc"
