#include "i18n/languagetexts.h"
#include "library/filepane.h"
#include "library/playlistpanes.h"
#include "modalanswer.h"
#include "options/mdform.h"
#include "playback/transport.h"
#include "playerbackend.h"
#include "settings/settingsfile.h"
#include "testsupport.h"
#include "ui/playform.h"
#include "ui/programobjects.h"
#include "vis/paintpop.h"
#include "vis/visualizationpanel.h"
#include "widgets/balloonprompt.h"
#include "widgets/gradientpanel.h"
#include "widgets/imagebutton.h"
#include "widgets/imagelist.h"
#include "widgets/menustyle.h"
#include "widgets/veklabel.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QSlider>
#include <QSplitterHandle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A window on a desktop that has a tray, which the offscreen platform lacks.
class TrayPlayForm : public TPlayForm {
public:
    using TPlayForm::TPlayForm;

protected:
    bool isTrayAvailable() const override { return true; }
};

// Runs check on the modal box that the next call opens, then closes it with Escape.
template <typename Check> void onNextModal(Check check)
{
    QTimer::singleShot(0, [check] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        check(modal);
        QTest::keyClick(modal, Qt::Key_Escape);
    });
}

// Runs the application's own loop, as in the player, until something ends it, or exits it with 1
// after 5 s: a local QEventLoop would stay ended by the first exit for every later row.
int runApplicationLoop()
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    return QCoreApplication::exec();
}

QAction* trayAction(TPlayForm& form, const QString& name)
{
    for (QAction* action : form.TrayPop()->actions()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

} // namespace

class TestPlayForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::usePlayerBackend(); }
    void init();
    void cleanup();

    void windowFrame();
    void layout_data();
    void layout();
    void timersStartStopped();
    void trayMenu();
    void trayIsBuiltOnceTheWindowIsOnScreen();
    void hideToTrayAndBack();
    void hideWithoutTrayMinimises();
    void handOffRaisesHiddenWindowAndAddsItsFile();
    void handedOverFilesArePlayedThroughTheParts();
    void playModeItemsShareTheirMark();
    void aboutBox_data();
    void aboutBox();
    void menusOfTheWindowTakeItsStyle();
    void minimiseImageMinimises();
    void exitCommandEndsTheEventLoop_data();
    void exitCommandEndsTheEventLoop();
    void firstShowingLoadsTheBackgroundPicture_data();
    void firstShowingLoadsTheBackgroundPicture();
    void silentAudioIsAnnouncedInTheWindow();
    void firstShowingRestoresTheSettings_data();
    void firstShowingRestoresTheSettings();
    void firstShowingWithAStartFileAppendsItToTheStartPlaylist();
    void englishAtStartCaptionsEveryMenu();
    void languageSwitchInTheOptionsReachesBothWindows();
    void optionsOpenOnTheirPages();
    void exitCommandAsksForTheStartPlaylist_data();
    void exitCommandAsksForTheStartPlaylist();

private:
    std::unique_ptr<testsupport::DataFolder> m_folder;
    std::unique_ptr<ProgramObjects> m_objects;
    std::unique_ptr<TPlayForm> m_form;
};

void TestPlayForm::init()
{
    m_folder = std::make_unique<testsupport::DataFolder>();
    m_objects = std::make_unique<ProgramObjects>(m_folder->root());
    m_form = std::make_unique<TPlayForm>(*m_objects);
}

void TestPlayForm::cleanup()
{
    m_form.reset();
    m_objects.reset();
    m_folder.reset();
}

void TestPlayForm::windowFrame()
{
    // The window has no system frame, the caption the hand-off looks for, and a fixed size at its
    // fixed start position.
    QVERIFY(m_form->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(m_form->windowTitle(), u"Lurimo"_s);
    QCOMPARE(m_form->layout().title.CAPLAB->text(), u"Lurimo "_s);
    QCOMPARE(m_form->size(), QSize(370, 508));
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
    QCOMPARE(m_form->pos(), QPoint(384, 151));
    QVERIFY(m_form->layout().title.CAPLAB->font().bold());
    QCOMPARE(m_form->layout().title.CAPLAB->font().pointSize(), 9);
    QCOMPARE(m_form->font().pointSize(), 8);
    QVERIFY(m_form->WindowShown());
}

void TestPlayForm::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("geometry"); // width or height -1: follows the text

    const auto row = [](const QString& name, const QString& parent, int x, int y, int w, int h) {
        QTest::newRow(qPrintable(name)) << name << parent << QRect(x, y, w, h);
    };
    const QString main = u"MainPanel"_s;
    row(main, u"PlayForm"_s, 0, 0, 370, 508);
    row(u"CAPLAB"_s, main, 8, 3, 93, 14);
    row(u"IDOWN"_s, main, 308, 1, 16, 16);
    row(u"MINIMG"_s, main, 330, 1, 16, 16);
    row(u"CLOSEIMG"_s, main, 352, 1, 16, 16);
    row(u"PaintPanel"_s, main, 8, 30, 80, 80);
    row(u"Background"_s, u"PaintPanel"_s, 1, 1, 78, 78);
    row(u"PaintBox"_s, u"PaintPanel"_s, 1, 1, 78, 78);
    row(u"LEGLAB"_s, main, 107, 52, -1, -1);
    row(u"Label1"_s, main, 148, 52, -1, -1);
    row(u"POSLAB"_s, main, 165, 52, -1, -1);
    row(u"volumeBtn"_s, main, 208, 48, 21, 21);
    row(u"VOLTRACK"_s, main, 235, 48, 133, 21);
    row(u"TrackBar"_s, main, 89, 90, 279, 20);
    row(u"Toolbar"_s, main, 1, 123, 368, 29);
    row(u"VekLabel1"_s, u"Toolbar"_s, 241, 6, 79, 16);
    row(u"Panel"_s, main, 1, 152, 368, 335);
    row(u"MusicLists"_s, u"PaneSplitter"_s, 0, 0, 68, 335);
    row(u"AdvSplitter"_s, u"PaneSplitter"_s, 68, 0, 5, 335);
    row(u"FileList"_s, u"PaneSplitter"_s, 73, 0, 295, 335);
    row(u"RzPanel"_s, main, 1, 487, 368, 20);
    row(u"NameLabel"_s, u"RzPanel"_s, 4, 5, -1, -1);
}

void TestPlayForm::layout()
{
    // Every control of the layout carries its name and sits at its place inside its parent.
    QFETCH(QString, name);
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);

    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QWidget* widget = name == u"MainPanel"_s ? static_cast<QWidget*>(m_form->layout().MainPanel)
                                             : m_form->findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(widget->parentWidget()->objectName(), parentName);
    QVERIFY(widget->isVisible());
    QCOMPARE(widget->pos(), geometry.topLeft());
    if (geometry.width() >= 0)
        QCOMPARE(widget->size(), geometry.size());
}

void TestPlayForm::timersStartStopped()
{
    // Both timers exist with their intervals and are off at creation; the sliders and time
    // labels start as the transport expects them, and the buttons show their pictures.
    QCOMPARE(m_form->TimerPaint()->interval(), 37);
    QCOMPARE(m_form->MPTime()->interval(), 200);
    QVERIFY(!m_form->TimerPaint()->isActive());
    QVERIFY(!m_form->MPTime()->isActive());
    const TransportControls& transport = m_form->layout().transport;
    QCOMPARE(transport.VOLTRACK->minimum(), 0);
    QCOMPARE(transport.VOLTRACK->maximum(), 100);
    QCOMPARE(transport.VOLTRACK->value(), 100);
    QCOMPARE(transport.LEGLAB->text(), u"00:00"_s);
    QCOMPARE(transport.Label1->text(), u"|"_s);
    QCOMPARE(transport.POSLAB->text(), u"00:00"_s);
    QCOMPARE(m_form->layout().library.FileList->columnCount(), 4);
    for (QToolButton* button :
        { m_form->layout().library.AddFiles, transport.BackBtn, transport.PlayBtn,
            transport.PauseBtn, transport.StopBtn, transport.NextBtn, transport.volumeBtn })
        QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
}

void TestPlayForm::trayMenu()
{
    // The tray menu holds its items in order with their captions and pictures, repeat-one
    // carrying the mark; the tray icon has the application's icon and title.
    struct Item {
        QString name;
        QString caption;
        int image; // -1: none
    };
    const Item expected[] = {
        { u"HideOrShow1"_s, u"显示/隐藏"_s, ImageList::kShowHide },
        { u"REPLAYONE2"_s, u"单曲循环"_s, ImageList::kCheckMark },
        { u"REPLAYALL2"_s, u"全部循环"_s, -1 },
        { u"RandompLay2"_s, u"随机播放"_s, -1 },
        { u"N17"_s, QString(), -1 },
        { u"OPTIONS1"_s, u"选项..."_s, ImageList::kOptions },
        { u"About1"_s, u"关于..."_s, ImageList::kAbout },
        { u"Exit1"_s, u"退出"_s, ImageList::kExit },
    };
    const QList<QAction*> actions = m_form->TrayPop()->actions();
    QCOMPARE(actions.size(), int(std::size(expected)));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const Item& item = expected[i];
        QCOMPARE(actions[i]->objectName(), item.name);
        QCOMPARE(actions[i]->text(), item.caption);
        QCOMPARE(actions[i]->isSeparator(), item.name == u"N17"_s);
        QCOMPARE(actions[i]->icon().isNull(), item.image < 0);
        if (item.image >= 0) {
            QCOMPARE(actions[i]->icon().pixmap(16).toImage(),
                ImageList::icon(item.image).pixmap(16).toImage());
        }
    }
    QCOMPARE(m_form->TrayIcon()->toolTip(), u"Lurimo "_s);
    QCOMPARE(m_form->TrayIcon()->contextMenu(), m_form->TrayPop());
    QVERIFY(!m_form->TrayIcon()->icon().isNull());
}

void TestPlayForm::trayIsBuiltOnceTheWindowIsOnScreen()
{
    // Start-up builds no tray before the window shows; right after the first showing the tray
    // icon and its menu exist without being asked for.
    QVERIFY(!m_form->findChild<QSystemTrayIcon*>());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QTRY_VERIFY(m_form->findChild<QSystemTrayIcon*>());
    QVERIFY(m_form->findChild<QMenu*>(u"TrayPop"_s));
}

void TestPlayForm::hideToTrayAndBack()
{
    // With a tray, the hide image and the tray's item hide the window and stop the drawing; the
    // next toggle shows it again and restarts the drawing.
    TrayPlayForm form(*m_objects);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QTest::mouseClick(form.layout().title.IDOWN, Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QVERIFY(!form.WindowShown());
    QVERIFY(!form.TimerPaint()->isActive());

    trayAction(form, u"HideOrShow1"_s)->trigger();
    QVERIFY(form.isVisible());
    QVERIFY(form.WindowShown());
    QVERIFY(form.TimerPaint()->isActive());

    QTest::mouseClick(form.layout().title.IDOWN, Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QVERIFY(!form.TimerPaint()->isActive());
}

void TestPlayForm::hideWithoutTrayMinimises()
{
    // Without a tray the window is minimised instead of hidden, so it can come back from the task
    // bar; coming back that way counts as shown again.
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->IDOWNClick();
    QVERIFY(m_form->isVisible());
    QVERIFY(m_form->isMinimized());
    QVERIFY(!m_form->WindowShown());
    QVERIFY(!m_form->TimerPaint()->isActive());

    m_form->showNormal();
    QVERIFY(!m_form->isMinimized());
    QVERIFY(m_form->WindowShown());
    QVERIFY(m_form->TimerPaint()->isActive());

    m_form->IDOWNClick();
    QVERIFY(m_form->isMinimized());
    m_form->IDOWNClick();
    QVERIFY(!m_form->isMinimized());
    QVERIFY(m_form->WindowShown());
}

void TestPlayForm::handOffRaisesHiddenWindowAndAddsItsFile()
{
    // A hand-off brings a window hidden in the tray back through the toggle (so the shown flag
    // and the drawing follow) and adds each file to the file pane in order.
    const QString first = testsupport::fixturePath(u"tone.wav"_s);
    const QString second = testsupport::fixturePath(u"names/歌曲 测试.mp3"_s);
    TrayPlayForm form(*m_objects);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.IDOWNClick();
    QVERIFY(!form.isVisible());

    form.raiseRequested();
    form.receiveHandOff(first);
    form.raiseRequested();
    form.receiveHandOff(second);
    QVERIFY(form.isVisible());
    QVERIFY(form.WindowShown());
    QVERIFY(form.TimerPaint()->isActive());
    QTRY_COMPARE(form.filePane().rowCount(), 2);
    QCOMPARE(form.filePane().rowPath(0), first);
    QCOMPARE(form.filePane().rowPath(1), second);

    // A minimised window is restored, not toggled.
    form.showMinimized();
    form.raiseRequested();
    QVERIFY(!form.isMinimized());
    QVERIFY(form.WindowShown());
}

void TestPlayForm::handedOverFilesArePlayedThroughTheParts()
{
    // A handed-over file becomes a row of the file pane, stored in a playlist named after it,
    // and the transport plays it; the menu's play item plays the selected row again.
    const QString tone = testsupport::fixturePath(u"tone.wav"_s);
    const QString chirp = testsupport::fixturePath(u"chirp.flac"_s);
    m_form->receiveHandOff(tone);
    m_form->receiveHandOff(chirp);
    QCOMPARE(m_form->panes().CurrentListName(), u"tone.wav"_s);
    QTRY_COMPARE(m_form->filePane().rowCount(), 2);
    QCOMPARE(m_objects->playlists.entries(u"tone.wav"_s).size(), std::size_t(2));
    QCOMPARE(m_form->transport().CurrentPath(), chirp);
    QCOMPARE(m_form->transport().AdvanceRow(), 1);
    QVERIFY(m_form->MPTime()->isActive());
    QCOMPARE(m_form->layout().library.NameLabel->text(), chirp);

    m_form->layout().library.FileList->setCurrentItem(
        m_form->layout().library.FileList->topLevelItem(0));
    m_form->panes().PlayM1()->trigger();
    QCOMPARE(m_form->transport().CurrentPath(), tone);
    QCOMPARE(m_form->transport().StepRow(), 0);
}

void TestPlayForm::playModeItemsShareTheirMark()
{
    // The play-mode items of the file pane's menu and of the tray menu are one choice: picking
    // one in the tray marks its namesake in the pane's menu.
    const QImage mark = ImageList::icon(ImageList::kCheckMark).pixmap(16).toImage();
    const auto marked = [&](QAction* item) {
        return !item->icon().isNull() && item->icon().pixmap(16).toImage() == mark;
    };
    QVERIFY(marked(m_form->panes().REPLAYONE()));
    trayAction(*m_form, u"RandompLay2"_s)->trigger();
    QVERIFY(marked(m_form->panes().RandompLay()));
    QVERIFY(!marked(m_form->panes().REPLAYONE()));
    QVERIFY(!marked(trayAction(*m_form, u"REPLAYONE2"_s)));
    m_form->panes().REPLAYALL()->trigger();
    QVERIFY(marked(trayAction(*m_form, u"REPLAYALL2"_s)));
    QCOMPARE(m_form->transport().PlayMode(), Transport::kRepeatAll);
}

void TestPlayForm::aboutBox_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("firstLine");

    QTest::newRow("Chinese") << 0 << u"关于..."_s << u"软件:  Lurimo"_s;
    QTest::newRow("English") << 1 << u"About..."_s << u"Software:  Lurimo"_s;
    QTest::newRow("other code") << 2 << QString() << QString();
}

void TestPlayForm::aboutBox()
{
    // The about item shows a modal information box owned by the window, in the current
    // language, and nothing for a code that has no language.
    QFETCH(int, code);
    QFETCH(QString, title);
    QFETCH(QString, firstLine);

    m_objects->texts.LagCode = static_cast<quint8>(code);
    bool shown = false;
    if (!title.isEmpty()) {
        onNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            shown = true;
            QCOMPARE(box->parentWidget(), m_form.get());
            QCOMPARE(box->windowTitle(), title);
            QCOMPARE(box->icon(), QMessageBox::Information);
            const QStringList lines = box->text().split(u'\n');
            QCOMPARE(lines.size(), 9);
            QCOMPARE(lines.first(), firstLine);
        });
    }
    trayAction(*m_form, u"About1"_s)->trigger();
    QCOMPARE(shown, !title.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestPlayForm::menusOfTheWindowTakeItsStyle()
{
    // Every popup menu of the window, the tray menu and menus that later features add anywhere
    // inside it, is drawn by the window's menu style; menus elsewhere are not.
    auto* later = new QMenu(m_form->layout().library.FileList);
    QMenu elsewhere;
    later->addAction(u"x"_s);
    elsewhere.addAction(u"x"_s);
    later->ensurePolished();
    elsewhere.ensurePolished();
    m_form->TrayPop()->ensurePolished();
    QCOMPARE(m_form->TrayPop()->style(), m_form->MenuController());
    QCOMPARE(later->style(), m_form->MenuController());
    QVERIFY(elsewhere.style() != m_form->MenuController());
}

void TestPlayForm::minimiseImageMinimises()
{
    // The minimise image minimises the window; that is not hiding, so the shown flag and the
    // drawing stay as they were.
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->TimerPaint()->start();
    QTest::mouseClick(m_form->layout().title.MINIMG, Qt::LeftButton);
    QVERIFY(m_form->isMinimized());
    QVERIFY(m_form->WindowShown());
    QVERIFY(m_form->TimerPaint()->isActive());
}

void TestPlayForm::exitCommandEndsTheEventLoop_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("close image") << u"CLOSEIMG"_s;
    QTest::newRow("tray item") << u"Exit1"_s;
    QTest::newRow("closed by the desktop") << u"close"_s;
}

void TestPlayForm::exitCommandEndsTheEventLoop()
{
    // The close image, the tray's exit item and a close from the desktop all run the exit
    // command, which ends the event loop.
    QFETCH(QString, trigger);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QTimer::singleShot(0, this, [&] {
        if (trigger == u"CLOSEIMG"_s)
            QTest::mouseClick(m_form->layout().title.CLOSEIMG, Qt::LeftButton);
        else if (trigger == u"Exit1"_s)
            trayAction(*m_form, trigger)->trigger();
        else
            m_form->close();
    });
    QCOMPARE(runApplicationLoop(), 0);
}

void TestPlayForm::firstShowingLoadsTheBackgroundPicture_data()
{
    QTest::addColumn<bool>("present");
    QTest::newRow("picture present") << true;
    QTest::newRow("picture missing") << false;
}

void TestPlayForm::firstShowingLoadsTheBackgroundPicture()
{
    // The first showing puts Images/Background.bmp of the executable's folder into the
    // visualization area; a missing picture leaves it empty.
    QFETCH(bool, present);
    if (present) {
        QDir(m_folder->root()).mkpath(u"Images"_s);
        QVERIFY(QFile::copy(testsupport::dataSourcePath(u"Images/Background.bmp"_s),
            m_folder->path(u"Images/Background.bmp"_s)));
    }
    QVERIFY(m_form->layout().PaintPanel->background()->pixmap().isNull());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(!m_form->layout().PaintPanel->background()->pixmap().isNull(), present);
}

void TestPlayForm::silentAudioIsAnnouncedInTheWindow()
{
    // Without a sound device the window still comes up, and says in its status strip that the
    // player is silent.
    m_form.reset();
    const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    m_form = std::make_unique<TPlayForm>(*m_objects);
    qputenv("SDL_AUDIODRIVER", driver);
    QVERIFY(!m_form->layout().library.NameLabel->text().isEmpty());
    QVERIFY(m_form->layout().library.NameLabel->text().contains(u"silent"_s));
}

void TestPlayForm::firstShowingRestoresTheSettings_data()
{
    QTest::addColumn<QString>("config"); // the settings file's text; "-" for no file at all
    QTest::addColumn<QColor>("panel"); // MainPanel's gradient end, and the menus' icon bar
    QTest::addColumn<QColor>("frame"); // MainPanel's frame, and the menus' selection frame
    QTest::addColumn<QColor>("selection"); // the selected playlist, and the menus' selection end
    QTest::addColumn<QString>("marks"); // visualization mode, draw mode: which item is marked
    QTest::addColumn<int>("language");

    const QColor designPanel(91, 173, 255);
    const QColor designFrame(0, 128, 255);
    const QColor silver(192, 192, 192);
    QTest::newRow("no file at all")
        << u"-"_s << designPanel << designFrame << silver << u"0 0"_s << 0;
    QTest::newRow("hexadecimal colours")
        << u"[Lurimo]\nColor=$0000FF\nFrameColor=0x00FF00\nItemSelectColor=$FF0000\n"_s
        << QColor(255, 0, 0) << QColor(0, 255, 0) << QColor(0, 0, 255) << u"0 0"_s << 0;
    QTest::newRow("black is not restored") << u"[Lurimo]\nColor=0\nFrameColor=0\n"_s << designPanel
                                           << designFrame << silver << u"0 0"_s << 0;
    QTest::newRow("modes out of range") << u"[Lurimo]\nVisualyzation=7\nDraw_mode=-1\n"_s
                                        << designPanel << designFrame << silver << u"- -"_s << 0;
    QTest::newRow("spectrum, pixels, English")
        << u"[Lurimo]\nVisualyzation=2\nDraw_mode=2\nLanguage=1\n"_s << designPanel << designFrame
        << silver << u"2 2"_s << 1;
}

void TestPlayForm::firstShowingRestoresTheSettings()
{
    // The first showing restores what the settings file holds, in its order: the visualization
    // modes with their marks, the interface colours (0 is "not set"), the language, and then the
    // menus take their colours from the window.
    QFETCH(QString, config);
    QFETCH(QColor, panel);
    QFETCH(QColor, frame);
    QFETCH(QColor, selection);
    QFETCH(QString, marks);
    QFETCH(int, language);

    m_folder->installLanguageFiles();
    if (config != u"-"_s)
        QVERIFY(testsupport::writeFile(m_objects->settings.path(), config.toUtf8()));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(m_form->layout().MainPanel->gradientColorStop(), panel);
    QCOMPARE(m_form->layout().MainPanel->frameColor(), frame);
    QCOMPARE(m_form->MenuController()->iconBarColor(), panel);
    QCOMPARE(m_form->MenuController()->selectionFrameColor(), frame);
    QCOMPARE(m_form->MenuController()->selectionColor(), selection);
    QCOMPARE(int(m_objects->texts.LagCode), language);

    const PaintPop* menu = m_form->layout().PaintPanel->paintPop();
    const auto markedOf = [](const std::array<QAction*, 3>& items) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!items[i]->icon().isNull())
                return QString::number(i);
        }
        return u"-"_s;
    };
    QCOMPARE(markedOf({ menu->Circle1(), menu->Oscilloscope1(), menu->Spectrum1() }) + u' '
            + markedOf({ menu->Line1(), menu->Solid1(), menu->Pixel1() }),
        marks);
}

void TestPlayForm::firstShowingWithAStartFileAppendsItToTheStartPlaylist()
{
    // With an empty "List_Name" every registered playlist is loaded first and the first one is
    // current; the file the player was started with is then appended to it, stored and played.
    const QString tone = testsupport::fixturePath(u"tone.wav"_s);
    const QString chirp = testsupport::fixturePath(u"chirp.flac"_s);
    m_objects->playlists.registerPlaylist(u"Rock"_s);
    m_objects->playlists.storeFile(u"Rock"_s, tone);
    m_objects->playlists.registerPlaylist(u"Pop"_s);
    m_form->setStartFile(chirp);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QTRY_COMPARE(m_form->filePane().rowCount(), 2);
    // The start file plays without waiting for the playlist's rows, so it may come among them.
    QStringList rows { m_form->filePane().rowPath(0), m_form->filePane().rowPath(1) };
    rows.sort();
    QCOMPARE(rows, QStringList({ chirp, tone }));
    QCOMPARE(m_form->panes().CurrentListName(), u"Rock"_s);
    QCOMPARE(m_objects->playlists.entries(u"Rock"_s).size(), std::size_t(2));
    QCOMPARE(m_form->transport().CurrentPath(), chirp);
    QCOMPARE(m_form->layout().library.MusicLists->count(), 2);
}

void TestPlayForm::englishAtStartCaptionsEveryMenu()
{
    // With language 1 stored, the first showing puts the English file's captions on the menus,
    // the tray menu built afterwards included.
    m_folder->installLanguageFiles();
    m_objects->settings.WriteInteger(SettingsKeys::kLanguage, 1);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QTRY_VERIFY(m_form->findChild<QMenu*>(u"TrayPop"_s));
    QCOMPARE(m_objects->texts.LagCode, kEnglish);
    const QString english = m_objects->texts.ReadLagText(kEnglish, u"EXIT"_s);
    QVERIFY(!english.isEmpty());
    QCOMPARE(trayAction(*m_form, u"Exit1"_s)->text(), english);
    QCOMPARE(m_form->panes().PlayM1()->text(), m_objects->texts.ReadLagText(kEnglish, u"PLAY"_s));
}

void TestPlayForm::languageSwitchInTheOptionsReachesBothWindows()
{
    // Choosing English in the options dialog captions the main window's menus and the dialog from
    // the English file and stores the language.
    m_folder->installLanguageFiles();
    TMDForm& dialog = m_form->MDForm();
    dialog.LanguageListChange(1);
    QCOMPARE(m_objects->texts.LagCode, kEnglish);
    QCOMPARE(m_form->panes().PlayM1()->text(), m_objects->texts.ReadLagText(kEnglish, u"PLAY"_s));
    QVERIFY(dialog.controls().ColorLab->text().startsWith(
        m_objects->texts.ReadLagText(kEnglish, u"Background_COLOR"_s)));
    QCOMPARE(m_objects->settings.ReadInteger(SettingsKeys::kLanguage), 1);
}

void TestPlayForm::optionsOpenOnTheirPages()
{
    // The tray's options item opens the dialog on its settings page, the file pane's equalizer
    // item on the equalizer page, each at its size.
    for (const auto& [item, size] : { std::pair { u"OPTIONS1"_s, QSize(189, 237) },
             std::pair { u"Equalizer1"_s, QSize(120, 175) } }) {
        QSize shown;
        answerNextModal<TMDForm>([&shown](TMDForm* dialog) {
            shown = dialog->size();
            dialog->reject();
        });
        if (item == u"OPTIONS1"_s)
            trayAction(*m_form, item)->trigger();
        else
            m_form->panes().Equalizer1()->trigger();
        QCOMPARE(shown, size);
    }
}

void TestPlayForm::exitCommandAsksForTheStartPlaylist_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<QString>("stored");
    QTest::newRow("Yes stores it") << int(kAnswerYes) << true << u"Rock"_s;
    QTest::newRow("No ends without storing") << int(kAnswerNo) << true << u"Old"_s;
    QTest::newRow("Cancel keeps running") << int(kAnswerCancel) << false << u"Old"_s;
}

void TestPlayForm::exitCommandAsksForTheStartPlaylist()
{
    // When the playlist on show is not the stored start playlist, the exit command asks; Yes
    // stores it and ends, No ends, Cancel keeps the player running and the file unchanged.
    QFETCH(int, answer);
    QFETCH(bool, ends);
    QFETCH(QString, stored);

    m_objects->settings.WriteString(SettingsKeys::kListName, u"Old"_s);
    m_form->panes().setCurrentListName(u"Rock"_s);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->panes().setCurrentListName(u"Rock"_s);
    QTimer::singleShot(0, this, [&] {
        answerNextModal<BalloonWindow>([answer](BalloonWindow* balloon) {
            if (answer == kAnswerCancel)
                balloon->reject();
            else
                balloon->button(static_cast<AnswerCode>(answer))->click();
        });
        m_form->CLOSEIMGClick();
        if (!ends)
            QTimer::singleShot(200, [] { QCoreApplication::exit(7); });
    });
    QCOMPARE(runApplicationLoop(), ends ? 0 : 7);
    QCOMPARE(m_objects->settings.ReadString(SettingsKeys::kListName), stored);
}

QTEST_MAIN(TestPlayForm)
#include "tst_playform.moc"
