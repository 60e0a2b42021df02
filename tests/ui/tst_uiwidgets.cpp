#include "platform/inifile.h"
#include "ui/gradientpanel.h"
#include "ui/gradientsplitter.h"
#include "ui/imagebutton.h"
#include "ui/imagelist.h"
#include "ui/menustyle.h"
#include "ui/writeerrorbox.h"

#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSplitterHandle>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestUiWidgets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void gradientPanelPaintsGradientAndFrame();
    void splitterHandleFollowsItsColour();
    void menuStylePaintsItsColours();
    void writeErrorStopsTheCommandWithABox();
    void commandWithoutErrorRunsThrough();
    void imageButtonClicksOnlyWhenReleasedOverIt();
    void imageListGivesPicturesByIndex();
};

void TestUiWidgets::initTestCase() { initImageResources(); }

void TestUiWidgets::gradientPanelPaintsGradientAndFrame()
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

void TestUiWidgets::splitterHandleFollowsItsColour()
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

void TestUiWidgets::menuStylePaintsItsColours()
{
    // A selected menu item is painted white on a white menu with an icon bar ending in the icon
    // bar colour, a selection gradient ending in the selection colour and a frame in the frame
    // colour, whatever the theme last set.
    MenuStyle style;
    style.setIconBarColor(QColor(255, 0, 0));
    style.setSelectionColor(QColor(0, 200, 0));
    style.setSelectionFrameColor(QColor(0, 0, 255));
    QMenu menu;
    menu.setStyle(&style);
    QAction* action = menu.addAction(u"选项..."_s);

    QStyleOptionMenuItem option;
    option.initFrom(&menu);
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.text = action->text();
    option.maxIconWidth = 16;
    option.rect = QRect(0, 0, 160, MenuStyle::kItemHeight);
    option.state = QStyle::State_Enabled | QStyle::State_Selected;
    QImage image(160, MenuStyle::kItemHeight, QImage::Format_RGB32);
    image.fill(Qt::gray);
    {
        QPainter painter(&image);
        style.drawControl(QStyle::CE_MenuItem, &option, &painter, &menu);
    }
    // The frame of the selection, the end of the selection gradient and the end of the icon bar.
    QCOMPARE(image.pixelColor(80, 0), QColor(0, 0, 255));
    QVERIFY(near(image.pixelColor(150, MenuStyle::kItemHeight - 2), QColor(0, 200, 0), 24));
    QVERIFY(near(image.pixelColor(150, 1), Qt::white, 24));

    option.state = QStyle::State_Enabled;
    image.fill(Qt::gray);
    {
        QPainter painter(&image);
        style.drawControl(QStyle::CE_MenuItem, &option, &painter, &menu);
    }
    QCOMPARE(image.pixelColor(150, 5), QColor(Qt::white).toRgb());
    QVERIFY(near(image.pixelColor(23, 5), QColor(255, 0, 0), 24));
    QVERIFY(near(image.pixelColor(0, 5), Qt::white));
    QVERIFY(style.sizeFromContents(QStyle::CT_MenuItem, &option, QSize(10, 10), &menu).height()
        >= MenuStyle::kItemHeight);
}

void TestUiWidgets::writeErrorStopsTheCommandWithABox()
{
    // A refused write stops the command at that step and shows the error's message in the
    // toolkit's error box over the given window.
    QWidget window;
    QString shownText;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    QWidget* shownParent = nullptr;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        shownText = box->text();
        shownIcon = box->icon();
        shownParent = box->parentWidget();
        box->accept();
    });
    int steps = 0;
    const bool completed = runCommand(&window, [&] {
        ++steps;
        throw IniWriteError(u"/data/TextFile/Config.ini"_s);
        ++steps;
    });
    QVERIFY(!completed);
    QCOMPARE(steps, 1);
    QCOMPARE(shownText, u"Unable to write to /data/TextFile/Config.ini"_s);
    QCOMPARE(shownIcon, QMessageBox::Critical);
    QCOMPARE(shownParent, &window);
}

void TestUiWidgets::commandWithoutErrorRunsThrough()
{
    // A command whose writes succeed runs to its end and shows nothing; other exceptions are not
    // the box's business and pass on.
    int steps = 0;
    QVERIFY(runCommand(nullptr, [&] { steps += 2; }));
    QCOMPARE(steps, 2);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY_THROWS_EXCEPTION(
        std::logic_error, runCommand(nullptr, [] { throw std::logic_error("other"); }));
}

void TestUiWidgets::imageButtonClicksOnlyWhenReleasedOverIt()
{
    // A title image clicks on a left press and release over it, not when the release is
    // elsewhere or the button is another; the pointer over it is the "Down" hand.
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
    QVERIFY(button.testAttribute(Qt::WA_SetCursor));
    QCOMPARE(button.cursor().hotSpot(), QPoint(0, 0));
    QVERIFY(!button.cursor().pixmap().isNull());
}

void TestUiWidgets::imageListGivesPicturesByIndex()
{
    // Indexes map to two-digit resource names; a missing picture gives an empty icon rather than
    // a failure.
    QCOMPARE(ImageList::path(5), u":/icons/05.png"_s);
    QCOMPARE(ImageList::path(26), u":/icons/26.png"_s);
    QVERIFY(!ImageList::icon(ImageList::kCheckMark).isNull());
    QVERIFY(ImageList::icon(99).isNull());
    QVERIFY(ImageList::icon(-1).isNull());
}

QTEST_MAIN(TestUiWidgets)
#include "tst_uiwidgets.moc"
