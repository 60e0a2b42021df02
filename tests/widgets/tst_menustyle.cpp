#include "colorcompare.h"
#include "widgets/menustyle.h"

#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestMenuStyle : public QObject {
    Q_OBJECT

private slots:
    void menuStylePaintsItsColours();
};

void TestMenuStyle::menuStylePaintsItsColours()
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

QTEST_MAIN(TestMenuStyle)
#include "tst_menustyle.moc"
