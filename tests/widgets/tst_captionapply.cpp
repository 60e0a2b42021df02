#include "testsupport.h"
#include "widgets/captions.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QAction* addItem(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

// A window whose menus hang where the player's do: the add menu under a button, the file pane's
// menu with a submenu named by its item, the visualization menu with a submenu named on the menu
// itself, and the playlist-list menu. The tray menu comes later, as in the player.
struct Window {
    QWidget root;
    QMenu* playPop = nullptr;
    QMenu* listPop = nullptr;
    QMenu* addSubmenu = nullptr;
    QMenu* paintPop = nullptr;
    QMenu* visSubmenu = nullptr;
    QMenu* listsPop = nullptr;
    QMenu* trayPop = nullptr;

    Window()
    {
        auto* addButton = new QToolButton(new QWidget(&root));
        playPop = new QMenu(addButton);
        playPop->setObjectName(u"PLAYPOP"_s);
        addItem(playPop, u"AddFile"_s, u"添加音乐"_s);
        addItem(playPop, u"AddFolder1"_s, u"文件夹导入"_s);
        playPop->addSeparator()->setObjectName(u"N1"_s);
        addItem(playPop, u"NewList"_s, u"新建列表"_s);

        listPop = new QMenu(new QWidget(&root));
        listPop->setObjectName(u"ListPop"_s);
        addItem(listPop, u"PlayM1"_s, u"播放"_s);
        addSubmenu = new QMenu(u"添加..."_s, listPop);
        addSubmenu->setObjectName(u"AddMFile1Menu"_s);
        listPop->addMenu(addSubmenu)->setObjectName(u"AddMFile1"_s);
        addItem(addSubmenu, u"AddFile2"_s, u"添加音乐"_s);
        addItem(listPop, u"REPLAYALL"_s, u"全部循环"_s);

        paintPop = new QMenu(new QWidget(&root));
        paintPop->setObjectName(u"PaintPop"_s);
        visSubmenu = new QMenu(u"视觉"_s, paintPop);
        visSubmenu->setObjectName(u"Visualyzation1"_s);
        paintPop->addMenu(visSubmenu);
        addItem(visSubmenu, u"Circle1"_s, u" 圆"_s);

        listsPop = new QMenu(&root);
        listsPop->setObjectName(u"ListsPop"_s);
        addItem(listsPop, u"MenuItem1"_s, u"删除"_s);
        addItem(listsPop, u"MenuItem2"_s, u"清空所有"_s);
    }

    void buildTray()
    {
        trayPop = new QMenu(&root);
        trayPop->setObjectName(u"TrayPop"_s);
        addItem(trayPop, u"HideOrShow1"_s, u"显示/隐藏"_s);
        addItem(trayPop, u"REPLAYALL2"_s, u"全部循环"_s);
    }

    QString item(const QString& name) const
    {
        auto* action = root.findChild<QAction*>(name);
        return action ? action->text() : u"<none>"_s;
    }
};

// The options dialog's controls, named as in the dialog.
struct Dialog {
    QWidget root;
    QLabel* caption = new QLabel(u"选项"_s, &root);
    QLabel* colorLab = new QLabel(u"背景色 → "_s, &root);
    QLabel* lanLeb = new QLabel(u"语言 → "_s, &root);
    QCheckBox* equalizer = new QCheckBox(u"均衡器"_s, new QWidget(&root));
    QToolButton* ok = new QToolButton(&root);

    explicit Dialog(QWidget* owner = nullptr)
        : root(owner, Qt::Dialog)
    {
        caption->setObjectName(u"CAPLAB"_s);
        colorLab->setObjectName(u"ColorLab"_s);
        lanLeb->setObjectName(u"LANLEB"_s);
        equalizer->setObjectName(u"chkEqualizer"_s);
        ok->setObjectName(u"OkBtn"_s);
        ok->setText(u"  确定"_s);
    }
};

} // namespace

class TestCaptionApply : public QObject {
    Q_OBJECT

private slots:
    void everyKindOfItemGetsItsCaption();
    void unknownNamesAreSkipped();
    void form1CaptionsFollowTheLanguage();
    void dialogCaptionsReachTheMainWindow_data();
    void dialogCaptionsReachTheMainWindow();
};

void TestCaptionApply::everyKindOfItemGetsItsCaption()
{
    // Items of menus at any depth, submenus named by their item or by the menu, labels, check
    // boxes, buttons and other text controls all show the caption given for their name.
    Window window;
    auto* label = new QLabel(&window.root);
    label->setObjectName(u"Label"_s);
    auto* check = new QCheckBox(new QWidget(&window.root));
    check->setObjectName(u"Check"_s);
    auto* edit = new QLineEdit(&window.root);
    edit->setObjectName(u"Edit"_s);
    // Two objects with one name both take its caption.
    auto* twin = new QLabel(&window.root);
    twin->setObjectName(u"Check"_s);

    applyCaptions(&window.root,
        { { u"AddFile"_s, u"Add music"_s }, { u"AddMFile1"_s, u"Add..."_s },
            { u"AddFile2"_s, u"Add file"_s }, { u"Visualyzation1"_s, u"Visualization"_s },
            { u"Circle1"_s, u"Circle"_s }, { u"Label"_s, u"A label"_s },
            { u"Check"_s, u"Equalizer"_s }, { u"Edit"_s, u"Edited"_s } });

    QCOMPARE(window.item(u"AddFile"_s), u"Add music"_s);
    QCOMPARE(window.addSubmenu->title(), u"Add..."_s);
    QCOMPARE(window.item(u"AddFile2"_s), u"Add file"_s);
    QCOMPARE(window.visSubmenu->title(), u"Visualization"_s);
    QCOMPARE(window.visSubmenu->menuAction()->text(), u"Visualization"_s);
    QCOMPARE(window.item(u"Circle1"_s), u"Circle"_s);
    QCOMPARE(label->text(), u"A label"_s);
    QCOMPARE(check->text(), u"Equalizer"_s);
    QCOMPARE(twin->text(), u"Equalizer"_s);
    QCOMPARE(edit->text(), u"Edited"_s);

    // The root itself is one of the objects searched.
    applyCaptions(label, { { u"Label"_s, u"Itself"_s } });
    QCOMPARE(label->text(), u"Itself"_s);
}

void TestCaptionApply::unknownNamesAreSkipped()
{
    // Names with no object are passed over and the rest are still set; unnamed captions and a
    // missing root change nothing.
    Window window;
    applyCaptions(&window.root,
        { { u"HideOrShow1"_s, u"Show/Hide"_s }, { QString(), u"nobody"_s },
            { u"PlayM1"_s, u"Play"_s }, { u"OPTIONS1"_s, u"Options"_s } });
    QCOMPARE(window.item(u"PlayM1"_s), u"Play"_s);
    QCOMPARE(window.item(u"NewList"_s), u"新建列表"_s);
    applyCaptions(nullptr, { { u"PlayM1"_s, u"x"_s } });
}

void TestCaptionApply::form1CaptionsFollowTheLanguage()
{
    // The window's items take the English texts; a tray menu built afterwards is captioned by
    // applying again, and switching to Chinese sets the Chinese file's texts, not the built-in
    // ones.
    testsupport::DataFolder folder;
    folder.installLanguageFiles();
    const LanguageTexts texts(folder.root());
    Window window;

    SetForm1Lag(&window.root, texts, kEnglish);
    QCOMPARE(window.item(u"AddFile"_s), u"Add music"_s);
    QCOMPARE(window.item(u"AddFile2"_s), u"Add music"_s);
    QCOMPARE(window.addSubmenu->title(), u"Add..."_s);
    QCOMPARE(window.item(u"REPLAYALL"_s), u"Repeat all"_s);
    QCOMPARE(window.item(u"Circle1"_s), u"Circle scope"_s);
    QCOMPARE(window.item(u"MenuItem2"_s), u"Clear"_s);

    window.buildTray();
    QCOMPARE(window.item(u"REPLAYALL2"_s), u"全部循环"_s);
    SetForm1Lag(&window.root, texts, kEnglish);
    QCOMPARE(window.item(u"REPLAYALL2"_s), u"Repeat all"_s);
    QCOMPARE(window.item(u"HideOrShow1"_s), u"Show/Hide"_s);
    QCOMPARE(window.item(u"AddFile"_s), u"Add music"_s);

    SetForm1Lag(&window.root, texts, kChinese);
    QCOMPARE(window.item(u"HideOrShow1"_s), u"显示/隐藏"_s);
    QCOMPARE(window.addSubmenu->title(), u"添加..."_s);
    QCOMPARE(window.item(u"MenuItem2"_s), u"清空"_s);
}

void TestCaptionApply::dialogCaptionsReachTheMainWindow_data()
{
    QTest::addColumn<bool>("ownedByWindow");
    QTest::addColumn<bool>("withFiles");
    QTest::addColumn<QStringList>("expected"); // ColorLab, LANLEB, chkEqualizer, OkBtn, MenuItem1
    const QStringList english { u"Background → "_s, u"Language → "_s, u"Equalizer"_s, u"OK"_s,
        u"Delete"_s };
    QTest::newRow("dialog owned by the window") << true << true << english;
    QTest::newRow("window passed in") << false << true << english;
    QTest::newRow("no language file")
        << true << false << QStringList { u" → "_s, QString(), QString(), QString(), QString() };
}

void TestCaptionApply::dialogCaptionsReachTheMainWindow()
{
    // The dialog's controls take their texts, arrow added only to the colour labels, its title
    // keeps its own, and the main window's playlist-list items change with them.
    QFETCH(bool, ownedByWindow);
    QFETCH(bool, withFiles);
    QFETCH(QStringList, expected);
    testsupport::DataFolder folder;
    if (withFiles)
        folder.installLanguageFiles();
    const LanguageTexts texts(folder.root());
    Window window;
    Dialog dialog(ownedByWindow ? &window.root : nullptr);

    SetDlgLag(&dialog.root, texts, kEnglish, ownedByWindow ? nullptr : &window.root);
    QCOMPARE(dialog.colorLab->text(), expected[0]);
    QCOMPARE(dialog.lanLeb->text(), expected[1]);
    QCOMPARE(dialog.equalizer->text(), expected[2]);
    QCOMPARE(dialog.ok->text(), expected[3]);
    QCOMPARE(window.item(u"MenuItem1"_s), expected[4]);
    QCOMPARE(dialog.caption->text(), u"选项"_s);
    QCOMPARE(window.item(u"PlayM1"_s), u"播放"_s);
}

QTEST_MAIN(TestCaptionApply)
#include "tst_captionapply.moc"
