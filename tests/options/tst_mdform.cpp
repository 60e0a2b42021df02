#include "modalanswer.h"
#include "options/gradientbutton.h"
#include "optionsfixture.h"
#include "testsupport.h"
#include "widgets/gradientpanel.h"
#include "widgets/imagebutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using Marks = FakeAssociations::Marks;

// A data folder with the shipped language files, whose settings a test fills before the run
// starts.
struct RunFolder {
    RunFolder() { folder.installLanguageFiles(); }
    QString root() const { return folder.root(); }
    SettingsFile settings() const { return SettingsFile(SettingsFile::pathIn(folder.root())); }

    testsupport::DataFolder folder;
};

QString stored(const OptionsFixture& f, QLatin1StringView key)
{
    return f.settings.ReadString(SettingsKeys::kSection, key, u"(none)"_s);
}

Marks marksOf(const QListWidget* list)
{
    Marks marks {};
    for (int row = 0; row < FileAssociations::kRowCount; ++row)
        marks[size_t(row)] = list->item(row)->checkState() == Qt::Checked;
    return marks;
}

void showOn(TMDForm& dialog, int page)
{
    dialog.controls().PageControl->setCurrentIndex(page);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
}

void sendMouse(QWidget* target, QEvent::Type type, const QPoint& local, Qt::MouseButton button,
    Qt::MouseButtons held)
{
    QMouseEvent event(
        type, QPointF(local), QPointF(target->mapToGlobal(local)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

class TestMDForm : public QObject {
    Q_OBJECT

private slots:
    void eachOpeningFitsItsPage_data();
    void eachOpeningFitsItsPage();
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void designValues();
    void showFillsTheEqualizerPage_data();
    void showFillsTheEqualizerPage();
    void showFillsTheSettingsPage_data();
    void showFillsTheSettingsPage();
    void sliderReleaseAppliesItsBand_data();
    void sliderReleaseAppliesItsBand();
    void keysAndReleasesElsewhereApplyNothing();
    void checkBoxSwitchesTheEqualizer();
    void dragMovesWithTheLeftButtonOnly_data();
    void dragMovesWithTheLeftButtonOnly();
    void closeImageClosesWithoutApplying();
    void okAppliesEveryRowAndStaysOpen();
    void okFailureShowsTheErrorBox();
    void languageSwitch_data();
    void languageSwitch();
};

void TestMDForm::eachOpeningFitsItsPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("pageRect");
    QTest::addColumn<int>("closeLeft");
    QTest::addColumn<QString>("pageName");

    QTest::newRow("equalizer item")
        << 0 << QSize(120, 175) << QRect(1, 26, 116, 148) << 102 << u"EXP"_s;
    QTest::newRow("tray options item")
        << 1 << QSize(189, 237) << QRect(1, 20, 187, 216) << 171 << u"Settings"_s;
}

void TestMDForm::eachOpeningFitsItsPage()
{
    // Each menu item opens the dialog modally on its page, sized to it with the close image and
    // the page control moved to fit, also right after an opening on the other page.
    QFETCH(int, page);
    QFETCH(QSize, size);
    QFETCH(QRect, pageRect);
    QFETCH(int, closeLeft);
    QFETCH(QString, pageName);

    RunFolder folder;
    OptionsFixture f(folder.root());
    const auto open = [&f](int which) {
        if (which == TMDForm::kEqualizerPage)
            f.dialog->Equalizer1Click();
        else
            f.dialog->OPTIONS1Click();
    };

    struct Seen {
        bool modal = false;
        QSize size, panelSize;
        QRect pageRect;
        QPoint close;
        QString page;
    } seen;
    answerNextModal<TMDForm>([](TMDForm* dialog) { dialog->reject(); });
    open(1 - page);
    answerNextModal<TMDForm>([&seen](TMDForm* dialog) {
        const MDFormControls& c = dialog->controls();
        seen = { dialog->isModal(), dialog->size(), c.MainPanel->size(), c.PageControl->geometry(),
            c.CLOSEIMG->pos(), c.PageControl->currentWidget()->objectName() };
        dialog->reject();
    });
    open(page);

    QVERIFY(seen.modal);
    QCOMPARE(seen.size, size);
    QCOMPARE(seen.panelSize, size);
    QCOMPARE(seen.pageRect, pageRect);
    QCOMPARE(seen.close, QPoint(closeLeft, 3));
    QCOMPARE(seen.page, pageName);
    QVERIFY(!f.dialog->isVisible());
}

void TestMDForm::controlsAtTheirPlaces_data()
{
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("geometry"); // an empty size: the control fits its text
    QTest::addColumn<QString>("text");

    const auto row = [](const char* name, const char* parent, QRect geometry, const QString& text) {
        QTest::newRow(name) << QString::fromLatin1(parent) << geometry << text;
    };
    row("CAPLAB", "MainPanel", QRect(5, 3, 0, 0), u"选项"_s);
    row("CLOSEIMG", "MainPanel", QRect(171, 3, 16, 16), QString());
    row("Label3", "EXP", QRect(12, 126, 0, 0), u"125hz"_s);
    row("Label4", "EXP", QRect(49, 126, 0, 0), u"1khz"_s);
    row("Label5", "EXP", QRect(85, 126, 0, 0), u"8khz"_s);
    row("vsEQBASS", "EXP", QRect(11, 25, 30, 101), QString());
    row("vsEQMID", "EXP", QRect(47, 25, 30, 101), QString());
    row("vsEQTREBLE", "EXP", QRect(83, 25, 30, 101), QString());
    row("chkEqualizer", "EXP", QRect(20, 4, 0, 0), u"均衡器"_s);
    row("ColorLab", "Settings", QRect(3, 10, 0, 0), u"背景色 → "_s);
    row("CPanel1", "Settings", QRect(134, 6, 20, 20), QString());
    row("RzToolButton1", "Settings", QRect(160, 6, 21, 21), QString());
    row("ColorFix", "Settings", QRect(3, 36, 0, 0), u"边框色 → "_s);
    row("CPanel2", "Settings", QRect(134, 32, 20, 20), QString());
    row("RzToolButton2", "Settings", QRect(160, 33, 21, 21), QString());
    row("Item_SelectColor", "Settings", QRect(3, 60, 0, 0), u"选择背景色 → "_s);
    row("CPanel3", "Settings", QRect(134, 58, 20, 20), QString());
    row("RzToolButton3", "Settings", QRect(160, 58, 21, 21), QString());
    row("LANLEB", "Settings", QRect(5, 88, 0, 0), u"语言 → "_s);
    row("LanguageList", "Settings", QRect(98, 85, 86, 21), QString());
    row("AssociationLeb", "Settings", QRect(5, 122, 0, 0), u"关联 ↓ "_s);
    row("AssList", "Settings", QRect(2, 140, 59, 77), QString());
    row("OkBtn", "Settings", QRect(108, 167, 66, 17), u"  确定"_s);
}

void TestMDForm::controlsAtTheirPlaces()
{
    // Every control of the dialog carries its name, sits at its place on its page with its size,
    // and shows its built-in caption.
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    RunFolder folder;
    OptionsFixture f(folder.root());
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    const QWidget* control = f.dialog->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parentName);
    QCOMPARE(control->pos(), geometry.topLeft());
    if (!geometry.size().isEmpty())
        QCOMPARE(control->size(), geometry.size());
    if (const auto* label = qobject_cast<const QLabel*>(control))
        QCOMPARE(label->text(), text);
    else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        QCOMPARE(button->text(), text);
}

void TestMDForm::designValues()
{
    // The dialog starts frameless on its settings page at its designed place, with sliders whose
    // level grows upward from 0 to 20 standing at 10, the two languages with their flags and four
    // unticked file types.
    RunFolder folder;
    OptionsFixture f(folder.root());
    const MDFormControls c = f.controls();
    QVERIFY(f.dialog->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(f.dialog->objectName(), u"MDForm"_s);
    QCOMPARE(f.dialog->pos(), QPoint(416, 206));
    QCOMPARE(c.PageControl->currentIndex(), TMDForm::kSettingsPage);
    QVERIFY(!f.dialog->isVisible());

    for (QSlider* slider : { c.vsEQBASS, c.vsEQMID, c.vsEQTREBLE }) {
        QCOMPARE(slider->orientation(), Qt::Vertical);
        QCOMPARE(slider->minimum(), 0);
        QCOMPARE(slider->maximum(), 20);
        QCOMPARE(slider->value(), 10);
        QVERIFY(!slider->invertedAppearance());
    }
    QVERIFY(!c.chkEqualizer->isChecked());

    QCOMPARE(c.LanguageList->count(), 2);
    QCOMPARE(c.LanguageList->itemText(0), u"Chinese"_s);
    QCOMPARE(c.LanguageList->itemText(1), u"English-US"_s);
    QVERIFY(!c.LanguageList->isEditable());
    for (int index = 0; index < 2; ++index)
        QVERIFY(!c.LanguageList->itemIcon(index).isNull());

    const QStringList types { u"*.mp3"_s, u"*.wma"_s, u"*.ape"_s, u"*.flac"_s };
    QCOMPARE(c.AssList->count(), types.size());
    for (int row = 0; row < types.size(); ++row) {
        const QListWidgetItem* item = c.AssList->item(row);
        QCOMPARE(item->text(), types[row]);
        QVERIFY(item->flags() & Qt::ItemIsUserCheckable);
        QCOMPARE(item->checkState(), Qt::Unchecked);
        QCOMPARE(c.AssList->visualItemRect(item).height(), 17);
    }
}

void TestMDForm::showFillsTheEqualizerPage_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("englishRequests");

    QTest::newRow("Chinese") << 0 << u"均衡器"_s << 0;
    QTest::newRow("English") << 1 << u"Equalizer"_s << 1;
}

void TestMDForm::showFillsTheEqualizerPage()
{
    // Showing the equalizer page sets the sliders and the box from the equalizer's state, the
    // title from the language file, asks for the English captions only in English, and draws the
    // rule under the title one pixel high.
    QFETCH(int, code);
    QFETCH(QString, title);
    QFETCH(int, englishRequests);

    RunFolder folder;
    OptionsFixture f(folder.root());
    f.settings.WriteInteger(SettingsKeys::kE1, 3);
    f.settings.WriteInteger(SettingsKeys::kE2, 17);
    f.settings.WriteInteger(SettingsKeys::kE3, 20);
    f.settings.WriteBool(SettingsKeys::kBEqualizer, true);
    f.equalizer.restoreFromSettings();
    f.texts.LagCode = quint8(code);
    QSignalSpy english(f.dialog.get(), &TMDForm::englishCaptionsWanted);
    QSignalSpy chosen(f.dialog.get(), &TMDForm::languageChosen);

    showOn(*f.dialog, TMDForm::kEqualizerPage);
    const MDFormControls c = f.controls();
    QCOMPARE(c.vsEQBASS->value(), 3);
    QCOMPARE(c.vsEQMID->value(), 17);
    QCOMPARE(c.vsEQTREBLE->value(), 20);
    QVERIFY(c.chkEqualizer->isChecked());
    QCOMPARE(c.CAPLAB->text(), title);
    QCOMPARE(c.Label2->geometry(), QRect(0, 0, 116, 1));
    QCOMPARE(english.count(), englishRequests);
    QCOMPARE(chosen.count(), 0);
    // Showing stores nothing.
    QCOMPARE(stored(f, SettingsKeys::kE1.name), u"3"_s);

    f.dialog->hide();
    f.settings.WriteBool(SettingsKeys::kBEqualizer, false);
    f.equalizer.restoreFromSettings();
    showOn(*f.dialog, TMDForm::kEqualizerPage);
    QVERIFY(!c.chkEqualizer->isChecked());
    QCOMPARE(english.count(), 2 * englishRequests);
}

void TestMDForm::showFillsTheSettingsPage_data()
{
    QTest::addColumn<int>("storedBackground");
    QTest::addColumn<int>("storedSelection");
    QTest::addColumn<QColor>("swatch");
    QTest::addColumn<QColor>("okEnd");

    QTest::newRow("nothing stored") << 0 << 0 << QColor(192, 192, 192) << QColor(79, 167, 255);
    QTest::newRow("colours stored")
        << 0x102030 << 0x405060 << QColor(0x60, 0x50, 0x40) << QColor(0x30, 0x20, 0x10);
}

void TestMDForm::showFillsTheSettingsPage()
{
    // Showing the settings page marks the registered file types afresh, forgetting marks changed
    // without OK, selects the current language without reporting a choice, shows the stored
    // item-selection colour (0 keeps silver) and ends the OK button's gradient in the panel's
    // background colour.
    QFETCH(int, storedBackground);
    QFETCH(int, storedSelection);
    QFETCH(QColor, swatch);
    QFETCH(QColor, okEnd);

    RunFolder folder;
    folder.settings().WriteColour(SettingsKeys::kColor, storedBackground);
    folder.settings().WriteColour(SettingsKeys::kItemSelectColor, storedSelection);
    OptionsFixture f(folder.root());
    f.associations.registered = { true, false, false, true };
    f.texts.LagCode = kEnglish;
    QSignalSpy chosen(f.dialog.get(), &TMDForm::languageChosen);

    showOn(*f.dialog, TMDForm::kSettingsPage);
    const MDFormControls c = f.controls();
    QCOMPARE(marksOf(c.AssList), Marks({ true, false, false, true }));
    QCOMPARE(c.LanguageList->currentIndex(), 1);
    QCOMPARE(c.CAPLAB->text(), u"Options"_s);
    QCOMPARE(c.CPanel3->palette().color(QPalette::Window), swatch);
    QCOMPARE(c.OkBtn->colorTo(), okEnd);
    QCOMPARE(c.Label6->geometry(), QRect(0, 0, 187, 1));

    c.AssList->item(1)->setCheckState(Qt::Checked);
    c.AssList->item(3)->setCheckState(Qt::Unchecked);
    f.dialog->hide();
    f.associations.registered[2] = true;
    f.texts.LagCode = kChinese;
    showOn(*f.dialog, TMDForm::kSettingsPage);
    QCOMPARE(marksOf(c.AssList), Marks({ true, false, true, true }));
    QCOMPARE(c.LanguageList->currentIndex(), 0);
    QCOMPARE(c.CAPLAB->text(), u"选项"_s);
    QCOMPARE(chosen.count(), 0);
    QVERIFY(f.associations.applied.empty());
}

void TestMDForm::sliderReleaseAppliesItsBand_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("level");

    // A left press on the groove pages towards the pointer; a right press moves nothing, yet its
    // release still applies what the slider shows.
    QTest::newRow("bass, left at the top end") << 0 << Qt::LeftButton << 4 << 20;
    QTest::newRow("middle, left at the bottom end") << 1 << Qt::LeftButton << 96 << 0;
    QTest::newRow("treble, right button") << 2 << Qt::RightButton << 4 << 10;
}

void TestMDForm::sliderReleaseAppliesItsBand()
{
    // A mouse button released over an equalizer slider sets that band to the slider's level and
    // stores it; the other bands stay.
    QFETCH(int, band);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, y);
    QFETCH(int, level);

    RunFolder folder;
    OptionsFixture f(folder.root());
    f.settings.WriteInteger(SettingsKeys::kE1, 10);
    f.settings.WriteInteger(SettingsKeys::kE2, 10);
    f.settings.WriteInteger(SettingsKeys::kE3, 10);
    f.equalizer.restoreFromSettings();
    showOn(*f.dialog, TMDForm::kEqualizerPage);
    const MDFormControls c = f.controls();
    const std::array<QSlider*, 3> sliders { c.vsEQBASS, c.vsEQMID, c.vsEQTREBLE };

    QTest::mouseClick(sliders[size_t(band)], button, {}, QPoint(15, y));
    QCOMPARE(sliders[size_t(band)]->value(), level);
    std::array<int, 3> expected { 10, 10, 10 };
    expected[size_t(band)] = level;
    QCOMPARE(f.equalizer.EqLevels(), expected);
    const std::array<QLatin1StringView, 3> keys { SettingsKeys::kE1.name, SettingsKeys::kE2.name,
        SettingsKeys::kE3.name };
    QCOMPARE(stored(f, keys[size_t(band)]), QString::number(level));
}

void TestMDForm::keysAndReleasesElsewhereApplyNothing()
{
    // Keys move a slider without applying its level, and so does a drag released off the slider;
    // the next release over it applies what it then shows.
    RunFolder folder;
    OptionsFixture f(folder.root());
    showOn(*f.dialog, TMDForm::kEqualizerPage);
    const MDFormControls c = f.controls();

    c.vsEQMID->setFocus();
    QTest::keyClick(c.vsEQMID, Qt::Key_Up);
    QTest::keyClick(c.vsEQMID, Qt::Key_Up);
    QCOMPARE(c.vsEQMID->value(), 2);
    QTest::mousePress(c.vsEQBASS, Qt::LeftButton, {}, QPoint(15, 4));
    QTest::mouseRelease(c.vsEQBASS, Qt::LeftButton, {}, QPoint(60, 4));
    QCOMPARE(c.vsEQBASS->value(), 10);
    QCOMPARE(f.equalizer.EqLevels(), (std::array<int, 3> { 0, 0, 0 }));
    QCOMPARE(stored(f, SettingsKeys::kE1.name), u"(none)"_s);
    QCOMPARE(stored(f, SettingsKeys::kE2.name), u"(none)"_s);

    QTest::mouseClick(c.vsEQMID, Qt::RightButton, {}, QPoint(15, 50));
    QCOMPARE(f.equalizer.EqLevels(), (std::array<int, 3> { 0, 2, 0 }));
    QCOMPARE(stored(f, SettingsKeys::kE2.name), u"2"_s);
}

void TestMDForm::checkBoxSwitchesTheEqualizer()
{
    // Clicking the box switches the equalizer on or off and stores the switch; setting it on show
    // does neither.
    RunFolder folder;
    OptionsFixture f(folder.root());
    showOn(*f.dialog, TMDForm::kEqualizerPage);
    QCheckBox* box = f.controls().chkEqualizer;
    QCOMPARE(stored(f, SettingsKeys::kBEqualizer.name), u"(none)"_s);

    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QVERIFY(f.equalizer.EqualizerOn());
    QCOMPARE(stored(f, SettingsKeys::kBEqualizer.name), u"1"_s);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QVERIFY(!f.equalizer.EqualizerOn());
    QCOMPARE(stored(f, SettingsKeys::kBEqualizer.name), u"0"_s);
}

void TestMDForm::dragMovesWithTheLeftButtonOnly_data()
{
    QTest::addColumn<QString>("handle");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("moved");

    QTest::newRow("background, left") << u"MainPanel"_s << Qt::LeftButton << QPoint(20, -15);
    QTest::newRow("title, left") << u"CAPLAB"_s << Qt::LeftButton << QPoint(20, -15);
    QTest::newRow("background, right") << u"MainPanel"_s << Qt::RightButton << QPoint();
    QTest::newRow("title, right") << u"CAPLAB"_s << Qt::RightButton << QPoint();
    QTest::newRow("a page") << u"Settings"_s << Qt::LeftButton << QPoint();
}

void TestMDForm::dragMovesWithTheLeftButtonOnly()
{
    // Moving the pointer with the left button held on the background or the title moves the
    // dialog by as much, and the next opening keeps the place; another button or a press on a
    // page moves nothing.
    QFETCH(QString, handle);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, moved);

    RunFolder folder;
    OptionsFixture f(folder.root());
    showOn(*f.dialog, TMDForm::kSettingsPage);
    const QPoint start = f.dialog->pos();
    QCOMPARE(start, QPoint(416, 206));
    QWidget* target = f.dialog->findChild<QWidget*>(handle);
    QVERIFY(target);

    const QPoint origin(10, 8);
    sendMouse(target, QEvent::MouseButtonPress, origin, button, button);
    sendMouse(target, QEvent::MouseMove, origin + QPoint(12, -5), Qt::NoButton, button);
    // The control moved with the dialog, so the pointer's place is reported relative to where
    // the control is now.
    const QPoint further = origin + QPoint(8, -10);
    sendMouse(target, QEvent::MouseMove, further, Qt::NoButton, button);
    sendMouse(target, QEvent::MouseButtonRelease, further, button, Qt::NoButton);
    QCOMPARE(f.dialog->pos(), start + moved);

    f.dialog->hide();
    showOn(*f.dialog, TMDForm::kEqualizerPage);
    QCOMPARE(f.dialog->pos(), start + moved);
}

void TestMDForm::closeImageClosesWithoutApplying()
{
    // A click on the close image ends the modal showing with the cancel result and applies no
    // association mark; the pointing-hand cursor shows over the image.
    RunFolder folder;
    OptionsFixture f(folder.root());
    answerNextModal<TMDForm>([](TMDForm* dialog) {
        dialog->controls().AssList->item(0)->setCheckState(Qt::Checked);
        ImageButton* close = dialog->controls().CLOSEIMG;
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), close->mapToGlobal(QPointF(4, 4)));
        QApplication::sendEvent(close, &enter);
        QVERIFY(close->testAttribute(Qt::WA_SetCursor));
        QTest::mouseClick(close, Qt::LeftButton, {}, QPoint(8, 8));
    });
    QCOMPARE(f.dialog->showPage(TMDForm::kSettingsPage), int(QDialog::Rejected));
    QVERIFY(!f.dialog->isVisible());
    QVERIFY(f.associations.applied.empty());
}

void TestMDForm::okAppliesEveryRowAndStaysOpen()
{
    // OK hands all four marks, ticked and unticked, to the association layer at every press and
    // leaves the dialog open.
    RunFolder folder;
    OptionsFixture f(folder.root());
    showOn(*f.dialog, TMDForm::kSettingsPage);
    const MDFormControls c = f.controls();

    c.AssList->item(0)->setCheckState(Qt::Checked);
    c.AssList->item(2)->setCheckState(Qt::Checked);
    QTest::mouseClick(c.OkBtn, Qt::LeftButton);
    c.AssList->item(0)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(c.OkBtn, Qt::LeftButton);
    QTest::mouseClick(c.OkBtn, Qt::LeftButton);

    const std::vector<Marks> expected { { true, false, true, false }, { false, false, true, false },
        { false, false, true, false } };
    QCOMPARE(f.associations.applied, expected);
    QVERIFY(f.dialog->isVisible());
}

void TestMDForm::okFailureShowsTheErrorBox()
{
    // A failure of the association layer is shown with its message in the error box over the
    // dialog, which stays open and usable.
    RunFolder folder;
    OptionsFixture f(folder.root());
    showOn(*f.dialog, TMDForm::kSettingsPage);
    f.associations.failure = "Failed to create key .mp3";
    QString shown;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* owner = nullptr;
    answerNextModal<QMessageBox>([&](QMessageBox* box) {
        shown = box->text();
        icon = box->icon();
        owner = box->parentWidget();
        box->accept();
    });
    f.controls().AssList->item(0)->setCheckState(Qt::Checked);
    QTest::mouseClick(f.controls().OkBtn, Qt::LeftButton);

    QCOMPARE(shown, u"Failed to create key .mp3"_s);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(owner, f.dialog.get());
    QVERIFY(f.dialog->isVisible());
    QCOMPARE(f.associations.applied.size(), size_t(1));

    f.associations.failure.reset();
    QTest::mouseClick(f.controls().OkBtn, Qt::LeftButton);
    QCOMPARE(f.associations.registered, Marks({ true, false, false, false }));
}

void TestMDForm::languageSwitch_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("switches");
    QTest::addColumn<QString>("title");

    QTest::newRow("to English") << 0 << 1 << true << u"Options"_s;
    QTest::newRow("to Chinese") << 1 << 0 << true << u"选项"_s;
    QTest::newRow("no selection") << 1 << -1 << false << u"Options"_s;
}

void TestMDForm::languageSwitch()
{
    // Choosing a language sets the language code, asks the window for that language's captions,
    // stores the code and sets the fixed title; clearing the selection does nothing.
    QFETCH(int, before);
    QFETCH(int, index);
    QFETCH(bool, switches);
    QFETCH(QString, title);

    RunFolder folder;
    OptionsFixture f(folder.root());
    f.texts.LagCode = quint8(before);
    showOn(*f.dialog, TMDForm::kSettingsPage);
    QSignalSpy chosen(f.dialog.get(), &TMDForm::languageChosen);

    f.controls().LanguageList->setCurrentIndex(index);
    const int code = switches ? index : before;
    QCOMPARE(int(f.texts.LagCode), code);
    QCOMPARE(chosen.count(), switches ? 1 : 0);
    if (switches) {
        QCOMPARE(chosen.first().first().value<quint8>(), quint8(index));
        QCOMPARE(stored(f, SettingsKeys::kLanguage.name), QString::number(index));
    } else {
        QCOMPARE(stored(f, SettingsKeys::kLanguage.name), u"(none)"_s);
    }
    QCOMPARE(f.controls().CAPLAB->text(), title);
}

QTEST_MAIN(TestMDForm)
#include "tst_mdform.moc"
