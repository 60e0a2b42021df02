#include "colorcompare.h"
#include "library/librarycontrols.h"
#include "modalanswer.h"
#include "options/gradientbutton.h"
#include "optionsfixture.h"
#include "playback/transportcontrols.h"
#include "testsupport.h"
#include "widgets/bgrcolor.h"
#include "widgets/gradientpanel.h"
#include "widgets/gradientsplitter.h"
#include "widgets/hintlook.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <map>

using namespace Qt::StringLiterals;

namespace {

using Snapshot = std::map<QString, QColor>;

QColor fill(const QWidget* widget) { return widget->palette().color(QPalette::Window); }
QColor track(const QSlider* slider) { return slider->palette().color(QPalette::Highlight); }

// The one highlight colour all seven tool buttons carry, or an invalid colour when they differ.
QColor buttonsColor(const OptionsFixture& f, const char* property)
{
    const std::vector<QToolButton*> buttons { f.layout.library.AddFiles, f.layout.transport.BackBtn,
        f.layout.transport.PlayBtn, f.layout.transport.PauseBtn, f.layout.transport.StopBtn,
        f.layout.transport.NextBtn, f.layout.transport.volumeBtn };
    const QColor first = buttons.front()->property(property).value<QColor>();
    for (const QToolButton* button : buttons) {
        if (button->property(property).value<QColor>() != first)
            return QColor();
    }
    return first;
}

// Every place an interface colour can reach, in the main window and in the dialog.
Snapshot targets(const OptionsFixture& f)
{
    const TransportControls& transport = f.layout.transport;
    const LibraryControls& library = f.layout.library;
    const MDFormControls c = f.controls();
    return {
        { u"tool button highlight"_s, buttonsColor(f, ColorTheme::kHighlightStartProperty) },
        { u"tool button frame"_s, buttonsColor(f, ColorTheme::kHighlightFrameProperty) },
        { u"MainPanel gradient"_s, f.layout.MainPanel->gradientColorStop() },
        { u"MainPanel frame"_s, f.layout.MainPanel->frameColor() },
        { u"file row line"_s, f.paneLook->lineColor() },
        { u"VOLTRACK"_s, track(transport.VOLTRACK) },
        { u"TrackBar"_s, track(transport.TrackBar) },
        { u"Toolbar gradient"_s, f.layout.Toolbar->gradientColorStop() },
        { u"RzPanel gradient"_s, library.RzPanel->gradientColorStop() },
        { u"hint background"_s, HintLook::background() },
        { u"hint border"_s, HintLook::border() },
        { u"Assistant"_s, f.assistant->color() },
        { u"Assistant border"_s, f.assistant->borderColor() },
        { u"AdvSplitter gradient"_s, library.PaneSplitter->gradientColorStop() },
        { u"PaintPanel frame"_s, f.layout.PaintPanel->frameColor() },
        { u"Label1"_s, transport.Label1->palette().color(QPalette::WindowText) },
        { u"MusicLists selection"_s, f.paneLook->selectionColor() },
        { u"menu icon bar"_s, f.menuStyle.iconBarColor() },
        { u"menu selection"_s, f.menuStyle.selectionColor() },
        { u"menu selection frame"_s, f.menuStyle.selectionFrameColor() },
        { u"dialog MainPanel gradient"_s, c.MainPanel->gradientColorStop() },
        { u"dialog MainPanel frame"_s, c.MainPanel->frameColor() },
        { u"CPanel1"_s, fill(c.CPanel1) },
        { u"CPanel2"_s, fill(c.CPanel2) },
        { u"CPanel3"_s, fill(c.CPanel3) },
        { u"Label2"_s, fill(c.Label2) },
        { u"Label6"_s, fill(c.Label6) },
        { u"vsEQBASS"_s, track(c.vsEQBASS) },
        { u"vsEQMID"_s, track(c.vsEQMID) },
        { u"vsEQTREBLE"_s, track(c.vsEQTREBLE) },
        { u"OkBtn end"_s, c.OkBtn->colorTo() },
    };
}

QString stored(const OptionsFixture& f, QLatin1StringView key)
{
    return f.settings.ReadString(SettingsKeys::kSection, key, u"(none)"_s);
}

QToolButton* colourButton(const OptionsFixture& f, int number)
{
    const MDFormControls c = f.controls();
    return std::array { c.RzToolButton1, c.RzToolButton2, c.RzToolButton3 }[size_t(number - 1)];
}

void showSettingsPage(OptionsFixture& f)
{
    f.controls().PageControl->setCurrentIndex(TMDForm::kSettingsPage);
    f.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dialog.get()));
}

// The targets of each dialog button, and the key it stores.
const QStringList kBackgroundTargets { u"tool button highlight"_s, u"MainPanel gradient"_s,
    u"file row line"_s, u"VOLTRACK"_s, u"TrackBar"_s, u"Toolbar gradient"_s, u"RzPanel gradient"_s,
    u"hint background"_s, u"Assistant"_s, u"AdvSplitter gradient"_s, u"menu icon bar"_s,
    u"dialog MainPanel gradient"_s, u"CPanel1"_s, u"vsEQBASS"_s, u"vsEQMID"_s, u"vsEQTREBLE"_s,
    u"OkBtn end"_s };
const QStringList kBorderTargets { u"tool button frame"_s, u"MainPanel frame"_s,
    u"PaintPanel frame"_s, u"hint border"_s, u"Assistant border"_s, u"Label1"_s,
    u"menu selection frame"_s, u"dialog MainPanel frame"_s, u"CPanel2"_s, u"Label2"_s,
    u"Label6"_s };
const QStringList kSelectionTargets { u"MusicLists selection"_s, u"menu selection"_s,
    u"CPanel3"_s };

// The hint that Qt shows, a label of its own once it is on screen.
QWidget* shownHint()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"qtooltip_label"_s && widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

class TestColorTheme : public QObject {
    Q_OBJECT

private slots:
    void colourButtonReachesItsTargets_data();
    void colourButtonReachesItsTargets();
    void cancelledPickerChangesNothing();
    void refusedWriteShowsTheErrorBox();
    void restartRestoresTheStoredColours_data();
    void restartRestoresTheStoredColours();
    void startUpStepsAreSeparate();
    void menuColoursFollowTheWindowAtShow();
    void hoveredToolButtonShowsTheHighlight();
    void hintShowsBothColours();
};

void TestColorTheme::colourButtonReachesItsTargets_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("bgr");
    QTest::addColumn<QStringList>("reached");
    QTest::addColumn<QLatin1StringView>("key");

    const int red = 0x3C1EC8; // RGB(200, 30, 60)
    QTest::newRow("background") << 1 << red << kBackgroundTargets << SettingsKeys::kColor.name;
    QTest::newRow("border") << 2 << red << kBorderTargets << SettingsKeys::kFrameColor.name;
    QTest::newRow("item selection")
        << 3 << red << kSelectionTargets << SettingsKeys::kItemSelectColor.name;
    QTest::newRow("black background") << 1 << 0 << kBackgroundTargets << SettingsKeys::kColor.name;
    QTest::newRow("black border") << 2 << 0 << kBorderTargets << SettingsKeys::kFrameColor.name;
}

void TestColorTheme::colourButtonReachesItsTargets()
{
    // A colour picked with one of the dialog's three buttons reaches exactly the main window's and
    // the dialog's controls of that colour, black included, and only its own key is stored.
    QFETCH(int, button);
    QFETCH(int, bgr);
    QFETCH(QStringList, reached);
    QFETCH(QLatin1StringView, key);

    testsupport::DataFolder folder;
    OptionsFixture f(folder.root());
    showSettingsPage(f);
    f.pickedColor = bgr;
    const Snapshot before = targets(f);

    QTest::mouseClick(colourButton(f, button), Qt::LeftButton);
    QCOMPARE(f.pickerCalls, 1);
    for (const auto& [name, color] : targets(f)) {
        const QColor expected = reached.contains(name) ? colorFromBgr(bgr) : before.at(name);
        QVERIFY2(color == expected, qPrintable(name));
    }

    for (const QLatin1StringView other : { SettingsKeys::kColor.name,
             SettingsKeys::kFrameColor.name, SettingsKeys::kItemSelectColor.name }) {
        QCOMPARE(stored(f, other), other == key ? QString::number(bgr) : u"(none)"_s);
    }
}

void TestColorTheme::cancelledPickerChangesNothing()
{
    // A cancelled picker leaves every colour and the settings file as they were.
    testsupport::DataFolder folder;
    OptionsFixture f(folder.root());
    showSettingsPage(f);
    const Snapshot before = targets(f);
    for (int button = 1; button <= 3; ++button)
        QTest::mouseClick(colourButton(f, button), Qt::LeftButton);
    QCOMPARE(f.pickerCalls, 3);
    QCOMPARE(targets(f), before);
    QVERIFY(!QFile::exists(f.settings.path()));
}

void TestColorTheme::refusedWriteShowsTheErrorBox()
{
    // When the settings file refuses the colour, the error box says so and the choice stops at
    // that step: the main window shows the colour, the dialog does not.
    testsupport::DataFolder folder;
    OptionsFixture f(folder.root());
    showSettingsPage(f);
    QVERIFY(QDir(folder.path(u"TextFile"_s)).removeRecursively());
    QVERIFY(testsupport::writeFile(folder.path(u"TextFile"_s)));

    QString shown;
    answerNextModal<QMessageBox>([&shown](QMessageBox* box) {
        shown = box->text();
        box->accept();
    });
    f.pickedColor = 0x3C1EC8;
    const Snapshot before = targets(f);
    QTest::mouseClick(colourButton(f, 1), Qt::LeftButton);

    QVERIFY(shown.contains(u"Config.ini"_s));
    const Snapshot after = targets(f);
    QCOMPARE(after.at(u"MainPanel gradient"_s), colorFromBgr(0x3C1EC8));
    QCOMPARE(after.at(u"dialog MainPanel gradient"_s), before.at(u"dialog MainPanel gradient"_s));
    QCOMPARE(after.at(u"menu icon bar"_s), before.at(u"menu icon bar"_s));
    QVERIFY(f.dialog->isVisible());
}

void TestColorTheme::restartRestoresTheStoredColours_data()
{
    QTest::addColumn<int>("bgr");
    QTest::addColumn<bool>("restored");

    QTest::newRow("a colour") << 0x60A020 << true;
    QTest::newRow("black is no colour") << 0 << false;
}

void TestColorTheme::restartRestoresTheStoredColours()
{
    // The three colours chosen in one run come back at the next start, on the main window by the
    // start-up steps, on the dialog when it is made and shown; black is stored as 0, which is no
    // colour, so the design colours come back instead.
    QFETCH(int, bgr);
    QFETCH(bool, restored);

    testsupport::DataFolder folder;
    // The hints' colours belong to the process, which a restart begins anew.
    const QPalette hints = QToolTip::palette();
    const QColor hintBorder = HintLook::border();
    Snapshot design;
    {
        OptionsFixture first(folder.root());
        first.theme->applyMenuColours();
        showSettingsPage(first);
        design = targets(first);
        first.pickedColor = bgr;
        for (int button = 1; button <= 3; ++button)
            QTest::mouseClick(colourButton(first, button), Qt::LeftButton);
        QCOMPARE(first.layout.MainPanel->gradientColorStop(), colorFromBgr(bgr));
    }

    QToolTip::setPalette(hints);
    HintLook::setBorder(hintBorder);
    OptionsFixture next(folder.root());
    next.theme->restoreColours();
    next.theme->restoreItemSelection();
    next.theme->applyMenuColours();
    showSettingsPage(next);
    const Snapshot after = targets(next);
    QStringList all = kBackgroundTargets + kBorderTargets + kSelectionTargets;
    // Label1 takes the border colour only when it is chosen, not at start-up.
    all.removeOne(u"Label1"_s);
    for (const QString& name : all)
        QCOMPARE(after.at(name), restored ? colorFromBgr(bgr) : design.at(name));
    QCOMPARE(after.at(u"Label1"_s), design.at(u"Label1"_s));
}

void TestColorTheme::startUpStepsAreSeparate()
{
    // The background and border step writes both colours back, and leaves the selected playlist
    // to its own step, which the language step comes between.
    testsupport::DataFolder folder;
    {
        SettingsFile settings(SettingsFile::pathIn(folder.root()));
        settings.WriteString(SettingsKeys::kSection, SettingsKeys::kColor.name, u"$102030"_s);
        settings.WriteColour(SettingsKeys::kFrameColor, 0x405060);
        settings.WriteColour(SettingsKeys::kItemSelectColor, 0x708090);
    }
    OptionsFixture f(folder.root());
    const QColor silver(192, 192, 192);
    f.theme->restoreColours();
    QCOMPARE(f.layout.MainPanel->gradientColorStop(), colorFromBgr(0x102030));
    QCOMPARE(f.layout.MainPanel->frameColor(), colorFromBgr(0x405060));
    QCOMPARE(stored(f, SettingsKeys::kColor.name), QString::number(0x102030));
    QCOMPARE(f.paneLook->selectionColor(), silver);
    f.theme->restoreItemSelection();
    QCOMPARE(f.paneLook->selectionColor(), colorFromBgr(0x708090));
}

void TestColorTheme::menuColoursFollowTheWindowAtShow()
{
    // At each showing of the main window the menus take the main panel's gradient end and border
    // and the selected playlist's colour, whatever set those; before that they keep their own.
    testsupport::DataFolder folder;
    OptionsFixture f(folder.root());
    f.theme->applyMenuColours();
    QCOMPARE(f.menuStyle.iconBarColor(), QColor(91, 173, 255));
    QCOMPARE(f.menuStyle.selectionColor(), QColor(192, 192, 192));
    QCOMPARE(f.menuStyle.selectionFrameColor(), QColor(0, 128, 255));

    f.theme->SetColor(0x010203);
    f.theme->SetFlatColor(0x040506);
    f.paneLook->setSelectionColor(Qt::green);
    QCOMPARE(f.menuStyle.iconBarColor(), QColor(91, 173, 255));
    f.theme->applyMenuColours();
    QCOMPARE(f.menuStyle.iconBarColor(), colorFromBgr(0x010203));
    QCOMPARE(f.menuStyle.selectionColor(), QColor(Qt::green));
    QCOMPARE(f.menuStyle.selectionFrameColor(), colorFromBgr(0x040506));
}

void TestColorTheme::hoveredToolButtonShowsTheHighlight()
{
    // A tool button under the pointer is drawn from the background colour at its top within a
    // frame of the border colour; at rest it shows neither.
    testsupport::DataFolder folder;
    OptionsFixture f(folder.root());
    f.theme->SetColor(0x0000FF); // red
    f.theme->SetFlatColor(0x00FF00); // green
    QToolButton* button = f.layout.transport.PlayBtn;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));

    const QImage rest = button->grab().toImage();
    button->setAttribute(Qt::WA_UnderMouse, true);
    const QImage hovered = button->grab().toImage();
    button->setAttribute(Qt::WA_UnderMouse, false);

    const int middle = button->height() / 2;
    QVERIFY(near(hovered.pixelColor(0, middle), Qt::green));
    QVERIFY(near(hovered.pixelColor(button->width() / 2, 1), Qt::red, 24));
    QVERIFY(near(hovered.pixelColor(button->width() / 2, button->height() - 2), Qt::white, 24));
    QVERIFY(!near(rest.pixelColor(0, middle), Qt::green));
    QVERIFY(!near(rest.pixelColor(button->width() / 2, 1), Qt::red, 24));
}

void TestColorTheme::hintShowsBothColours()
{
    // A hint is drawn on the background colour inside a frame of the border colour.
    testsupport::DataFolder folder;
    OptionsFixture f(folder.root());
    f.theme->SetColor(0x0000FF); // red
    f.theme->SetFlatColor(0x00FF00); // green
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));

    QToolTip::showText(f.window.mapToGlobal(QPoint(20, 20)), u"Volume → 100"_s, &f.window);
    QWidget* hint = nullptr;
    QTRY_VERIFY((hint = shownHint()));
    const QImage picture = hint->grab().toImage();
    QVERIFY(near(picture.pixelColor(0, picture.height() / 2), Qt::green));
    QVERIFY(near(picture.pixelColor(picture.width() - 1, picture.height() / 2), Qt::green));
    QVERIFY(near(picture.pixelColor(2, 2), Qt::red));
    QToolTip::hideText();
}

QTEST_MAIN(TestColorTheme)
#include "tst_colortheme.moc"
