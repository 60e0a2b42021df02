#include "audio/audiolibrary.h"
#include "draw/bitmaptarget.h"
#include "draw/circlescope.h"
#include "draw/colorref.h"
#include "draw/ocilloscope.h"
#include "draw/spectrum.h"
#include "modalanswer.h"
#include "playback/engine.h"
#include "playerbackend.h"
#include "settings/settingsfile.h"
#include "testsupport.h"
#include "vis/paintbox.h"
#include "vis/paintpop.h"
#include "vis/visualizationpanel.h"
#include "widgets/imagelist.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QtEndian>
#include <QtTest>

#include <array>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCheckMark = ImageList::kCheckMark;

// The stream the panel is handed as the program's current stream.
audio::Handle currentStream = 0;

// The program-wide objects the panel works with, fresh for each test, in a data folder of its own
// that has Images/.
struct Fixture {
    Fixture()
        : settings(SettingsFile::pathIn(folder.root()))
    {
        QDir(folder.root()).mkpath(u"Images"_s);
        circleScope.setRadius(38);
        panel = std::make_unique<VisualizationPanel>(
            spectrum, oscilloscope, circleScope, settings, folder.root(),
            [] { return currentStream; }, [this] { return pickedColor; });
    }

    QString storedValue(const QString& key) const
    {
        return settings.ReadString(SettingsKeys::kSection, key, u"(none)"_s);
    }
    QString backgroundFile() const { return folder.path(u"Images/Background.bmp"_s); }
    const QImage& shown() const { return panel->paintBox()->frameImage(); }

    testsupport::DataFolder folder;
    SettingsFile settings;
    TSpectrum spectrum { 80, 80 };
    TOcilloScope oscilloscope { 80, 80 };
    TCircleScope circleScope { 80, 80 };
    std::optional<int> pickedColor;
    std::unique_ptr<VisualizationPanel> panel;
};

QImage iconImage(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

// Whether the item shows the picture of that image-list index.
bool showsIcon(const QAction* item, int index)
{
    const QIcon expected(u":/icons/%1.png"_s.arg(index));
    return !item->icon().isNull() && iconImage(item->icon()) == iconImage(expected);
}

// Which of three items carry the check mark, as "100", "010", "000" …
QString marks(const std::array<QAction*, 3>& items)
{
    QString result;
    for (const QAction* item : items) {
        if (item->icon().isNull())
            result += u'0';
        else
            result += showsIcon(item, kCheckMark) ? u'1' : u'?';
    }
    return result;
}

QString visMarks(const VisualizationPanel& panel)
{
    const PaintPop* menu = panel.paintPop();
    return marks({ menu->Circle1(), menu->Oscilloscope1(), menu->Spectrum1() });
}

QString drawMarks(const VisualizationPanel& panel)
{
    const PaintPop* menu = panel.paintPop();
    return marks({ menu->Line1(), menu->Solid1(), menu->Pixel1() });
}

// Opens the tone into currentStream, plays it and mixes enough of it for sample and FFT data
// that are not silence.
void playTone()
{
    QVERIFY(OpenStream(currentStream, testsupport::fixturePath(u"tone.wav"_s)));
    QVERIFY(audio::play(currentStream));
    std::vector<float> block(2 * 4096);
    QCOMPARE(audio::render(block), std::size_t { 4096 });
    std::array<std::int16_t, 1024> samples {};
    audio::sampleData(currentStream, samples);
    QVERIFY(std::count(samples.begin(), samples.end(), 0) < 100);
}

// The frame a fresh visualizer draws from the data the library now gives for the stream, with the
// panel's positions: what the paint box must show (its 78 × 78 top-left part).
QImage expectedFrame(int mode)
{
    BitmapTarget target(80, 80);
    std::array<std::int16_t, 1024> samples {};
    audio::sampleData(currentStream, samples);
    TWaveData wave {};
    for (std::size_t i = 0; i < 512; ++i) {
        wave[i] = std::uint32_t { static_cast<std::uint16_t>(samples[2 * i]) }
            | (std::uint32_t { static_cast<std::uint16_t>(samples[2 * i + 1]) } << 16);
    }
    if (mode == 0) {
        TCircleScope scope(80, 80);
        scope.setRadius(38);
        scope.Draw(target, wave, 40, 40);
    } else if (mode == 1) {
        TOcilloScope scope(80, 80);
        scope.Draw(target, wave, -40, 40);
    } else {
        std::array<float, 512> magnitudes {};
        audio::fftData(currentStream, magnitudes);
        TFFTData fft {};
        std::copy(magnitudes.begin(), magnitudes.end(), fft.begin());
        TSpectrum spectrum(80, 80);
        spectrum.Draw(target, fft, 0, 0);
    }
    QImage image(78, 78, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 78; ++y) {
        for (int x = 0; x < 78; ++x)
            image.setPixel(x, y, argbFromColorRef(target.bitmap().pixel(x, y)));
    }
    return image;
}

void writePicture(const QString& path, const QByteArray& format)
{
    // 160 × 100: fitted to 80 × 50 at top 15 between two white bands.
    QImage picture(160, 100, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 200));
    QVERIFY(picture.save(path, format.constData()));
}

bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 8 && qAbs(qGreen(a) - qGreen(b)) <= 8
        && qAbs(qBlue(a) - qBlue(b)) <= 8;
}

// Everything the background command may change.
struct BackgroundState {
    explicit BackgroundState(const Fixture& f)
        : fileExists(QFile::exists(f.backgroundFile()))
        , label(f.panel->background()->pixmap().toImage())
        , circle(f.circleScope.background())
        , oscilloscope(f.oscilloscope.background())
        , spectrum(f.spectrum.background())
        , used { f.circleScope.isBackgroundUsed(), f.oscilloscope.isBackgroundUsed(),
            f.spectrum.isBackgroundUsed() }
    {
        QFile file(f.backgroundFile());
        if (file.open(QIODevice::ReadOnly))
            fileBytes = file.readAll();
    }
    bool operator==(const BackgroundState&) const = default;

    bool fileExists;
    QByteArray fileBytes;
    QImage label;
    Bitmap circle;
    Bitmap oscilloscope;
    Bitmap spectrum;
    std::array<bool, 3> used;
};

} // namespace

class TestVisualizationPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void layoutAndFrame();
    void menuItems_data();
    void menuItems();
    void modeCommandsMoveTheMarkAndStore_data();
    void modeCommandsMoveTheMarkAndStore();
    void drawModeCommandsSetAllAndStore_data();
    void drawModeCommandsSetAllAndStore();
    void colourCommands_data();
    void colourCommands();
    void refusedWriteKeepsTheValueAndShowsTheError();
    void restoresTheStoredSettings();
    void drawsWhilePlaying_data();
    void drawsWhilePlaying();
    void drawsNothingUnlessPlaying_data();
    void drawsNothingUnlessPlaying();
    void drawsNothingWhileMinimised();
    void clearedPaintBoxShowsTheBackground();
    void backgroundPicture_data();
    void backgroundPicture();
    void backgroundCommandAsksInThePictureFolder();
    void unusablePictureChangesNothing_data();
    void unusablePictureChangesNothing();
    void storedBackgroundAtFirstShowing();
};

void TestVisualizationPanel::initTestCase()
{
    testsupport::usePlayerBackend();
    QVERIFY(audio::init(audio::OutputKind::Manual, 44100));
    initImageResources();
    QVERIFY(QFile::exists(u":/icons/26.png"_s));
}

void TestVisualizationPanel::cleanupTestCase() { FreeAudio(); }

void TestVisualizationPanel::cleanup() { StopStream(currentStream); }

void TestVisualizationPanel::layoutAndFrame()
{
    // An 80 × 80 panel framed in the frame colour holds the picture and the paint box, both
    // 78 × 78 at 1, 1; the frame colour can be changed.
    Fixture f;
    VisualizationPanel& panel = *f.panel;
    QCOMPARE(panel.objectName(), u"PaintPanel"_s);
    QCOMPARE(panel.size(), QSize(80, 80));
    QCOMPARE(panel.background()->objectName(), u"Background"_s);
    QCOMPARE(panel.background()->geometry(), QRect(1, 1, 78, 78));
    QCOMPARE(panel.paintBox()->objectName(), u"PaintBox"_s);
    QCOMPARE(panel.paintBox()->geometry(), QRect(1, 1, 78, 78));
    QCOMPARE(panel.paintPop()->objectName(), u"PaintPop"_s);

    QImage image = panel.grab().toImage();
    QCOMPARE(image.pixelColor(0, 0), QColor(0, 128, 255));
    QCOMPARE(image.pixelColor(79, 40), QColor(0, 128, 255));
    panel.setFrameColor(QColor(255, 0, 0));
    image = panel.grab().toImage();
    QCOMPARE(image.pixelColor(40, 79), QColor(255, 0, 0));
}

void TestVisualizationPanel::menuItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    const QString top = u"PaintPop"_s;
    QTest::newRow("Visualyzation1") << u"Visualyzation1"_s << top << u"视觉"_s << 27;
    QTest::newRow("Circle1") << u"Circle1"_s << u"Visualyzation1Menu"_s << u" 圆"_s << -1;
    QTest::newRow("Oscilloscope1")
        << u"Oscilloscope1"_s << u"Visualyzation1Menu"_s << u"示波器"_s << -1;
    QTest::newRow("Spectrum1") << u"Spectrum1"_s << u"Visualyzation1Menu"_s << u"光谱"_s << -1;
    QTest::newRow("Drawmode1") << u"Drawmode1"_s << top << u"绘图模式"_s << 28;
    QTest::newRow("Line1") << u"Line1"_s << u"Drawmode1Menu"_s << u"线"_s << -1;
    QTest::newRow("Solid1") << u"Solid1"_s << u"Drawmode1Menu"_s << u"固体"_s << -1;
    QTest::newRow("Pixel1") << u"Pixel1"_s << u"Drawmode1Menu"_s << u"像素"_s << -1;
    QTest::newRow("Baclcolor1") << u"Baclcolor1"_s << top << u"背景色"_s << 18;
    QTest::newRow("Pencolor1") << u"Pencolor1"_s << top << u"画刷色"_s << 18;
    QTest::newRow("Peackcolor1") << u"Peackcolor1"_s << top << u"顶峰色"_s << 18;
    QTest::newRow("Background1") << u"Background1"_s << top << u"背景图片"_s << 25;
}

void TestVisualizationPanel::menuItems()
{
    // Each item of the menu sits where it belongs with its built-in caption and icon; the mode
    // items start unmarked.
    QFETCH(QString, name);
    QFETCH(QString, parentName);
    QFETCH(QString, caption);
    QFETCH(int, icon);
    Fixture f;
    auto* item = f.panel->paintPop()->findChild<QAction*>(name);
    QVERIFY(item);
    QCOMPARE(item->text(), caption);
    if (icon < 0)
        QVERIFY(item->icon().isNull());
    else
        QVERIFY(showsIcon(item, icon));
    auto* parentMenu = f.panel->findChild<QMenu*>(parentName);
    QVERIFY(parentMenu);
    QVERIFY(parentMenu->actions().contains(item));
}

void TestVisualizationPanel::modeCommandsMoveTheMarkAndStore_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("marked");
    QTest::newRow("circle") << u"Circle1"_s << 0 << u"100"_s;
    QTest::newRow("oscilloscope") << u"Oscilloscope1"_s << 1 << u"010"_s;
    QTest::newRow("spectrum") << u"Spectrum1"_s << 2 << u"001"_s;
}

void TestVisualizationPanel::modeCommandsMoveTheMarkAndStore()
{
    // Choosing a mode from the menu makes it the mode, moves the mark from the previous item to
    // it and stores it in "Visualyzation".
    QFETCH(QString, item);
    QFETCH(int, mode);
    QFETCH(QString, marked);
    Fixture f;
    f.panel->setVisMode(mode == 2 ? 1 : 2);
    f.panel->markVisMode(mode == 2 ? 1 : 2);
    f.panel->paintPop()->findChild<QAction*>(item)->trigger();
    QCOMPARE(f.panel->VisMode(), mode);
    QCOMPARE(visMarks(*f.panel), marked);
    QCOMPARE(f.storedValue(u"Visualyzation"_s), QString::number(mode));
}

void TestVisualizationPanel::drawModeCommandsSetAllAndStore_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("drawMode");
    QTest::newRow("line") << u"Line1"_s << 0;
    QTest::newRow("solid") << u"Solid1"_s << 1;
    QTest::newRow("pixel") << u"Pixel1"_s << 2;
}

void TestVisualizationPanel::drawModeCommandsSetAllAndStore()
{
    // Choosing a draw mode sets it on all three visualizers and stores it in "Draw_mode"; the
    // marks stay where the first showing put them.
    QFETCH(QString, item);
    QFETCH(int, drawMode);
    Fixture f;
    f.panel->SetVisDrawMode(7);
    f.panel->markDrawMode(1);
    f.panel->paintPop()->findChild<QAction*>(item)->trigger();
    QCOMPARE(f.circleScope.Mode(), drawMode);
    QCOMPARE(f.oscilloscope.Mode(), drawMode);
    QCOMPARE(f.spectrum.Mode(), drawMode);
    QCOMPARE(f.storedValue(u"Draw_mode"_s), QString::number(drawMode));
    QCOMPARE(drawMarks(*f.panel), u"010"_s);
}

void TestVisualizationPanel::colourCommands_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("key");
    QTest::addColumn<std::optional<int>>("picked");
    const std::optional<int> cancelled;
    const std::optional<int> blueish(0x563412);
    QTest::newRow("background colour") << u"Baclcolor1"_s << u"Bacl_color"_s << blueish;
    QTest::newRow("pen colour") << u"Pencolor1"_s << u"Pen_color"_s << blueish;
    QTest::newRow("peak colour") << u"Peackcolor1"_s << u"Peack_color"_s << blueish;
    QTest::newRow("background cancelled") << u"Baclcolor1"_s << u"Bacl_color"_s << cancelled;
    QTest::newRow("pen cancelled") << u"Pencolor1"_s << u"Pen_color"_s << cancelled;
    QTest::newRow("peak cancelled") << u"Peackcolor1"_s << u"Peack_color"_s << cancelled;
}

void TestVisualizationPanel::colourCommands()
{
    // A confirmed colour goes to the visualizers that use it (background and pen: all three;
    // peak: the spectrum) and into its key in decimal; a cancelled dialog changes nothing.
    QFETCH(QString, item);
    QFETCH(QString, key);
    QFETCH(std::optional<int>, picked);
    Fixture f;
    f.pickedColor = picked;
    f.panel->paintPop()->findChild<QAction*>(item)->trigger();

    const auto colour = static_cast<ColorRef>(picked.value_or(0));
    const bool back = picked && key == u"Bacl_color"_s;
    const bool pen = picked && key == u"Pen_color"_s;
    const bool peak = picked && key == u"Peack_color"_s;
    QCOMPARE(f.circleScope.BackColor(), back ? colour : 0u);
    QCOMPARE(f.oscilloscope.BackColor(), back ? colour : 0u);
    QCOMPARE(f.spectrum.BackColor(), back ? colour : 0u);
    QCOMPARE(f.circleScope.Pen(), pen ? colour : 0xFFFFFFu);
    QCOMPARE(f.oscilloscope.Pen(), pen ? colour : 0xFFFFFFu);
    QCOMPARE(f.spectrum.Pen(), pen ? colour : 0xFFFFFFu);
    QCOMPARE(f.spectrum.Peak(), peak ? colour : 0x00FFFFu);
    QCOMPARE(f.storedValue(key), picked ? QString::number(*picked) : u"(none)"_s);
    QVERIFY(picked || !QFile::exists(f.settings.path()));
}

void TestVisualizationPanel::refusedWriteKeepsTheValueAndShowsTheError()
{
    // When the settings file cannot be written, a routine raises the error after the new value is
    // in use; a menu command shows the error's message in the error box instead.
    Fixture f;
    QVERIFY(QDir(f.folder.path(u"TextFile"_s)).removeRecursively());

    QVERIFY_THROWS_EXCEPTION(IniWriteError, f.panel->SetVisPenColor(0x0000FF));
    QCOMPARE(f.circleScope.Pen(), 0x0000FFu);
    QCOMPARE(f.spectrum.Pen(), 0x0000FFu);

    QString shownText;
    answerNextModal<QMessageBox>([&](QMessageBox* box) {
        shownText = box->text();
        box->accept();
    });
    f.panel->paintPop()->Spectrum1()->trigger();
    QCOMPARE(shownText, u"Unable to write to "_s + f.settings.path());
    QCOMPARE(f.panel->VisMode(), 2);
    QCOMPARE(visMarks(*f.panel), u"001"_s);
}

void TestVisualizationPanel::restoresTheStoredSettings()
{
    // The first showing's restore takes the mode and draw mode as stored, marking an item only
    // for 0 to 2, and applies and writes back the colours that are set, in decimal.
    Fixture f;
    f.settings.WriteString(SettingsKeys::kSection, u"Visualyzation"_s, u"3"_s);
    f.settings.WriteString(SettingsKeys::kSection, u"Draw_mode"_s, u"2"_s);
    f.settings.WriteString(SettingsKeys::kSection, u"Bacl_color"_s, u"0xFF"_s);
    f.settings.WriteString(SettingsKeys::kSection, u"Pen_color"_s, u"0"_s);
    f.settings.WriteString(SettingsKeys::kSection, u"Peack_color"_s, u"65280"_s);
    f.panel->restoreSettings();

    QCOMPARE(f.panel->VisMode(), 3);
    QCOMPARE(visMarks(*f.panel), u"000"_s);
    QCOMPARE(drawMarks(*f.panel), u"001"_s);
    QCOMPARE(f.oscilloscope.Mode(), 2);
    QCOMPARE(f.spectrum.BackColor(), 0xFFu);
    QCOMPARE(f.storedValue(u"Bacl_color"_s), u"255"_s);
    QCOMPARE(f.circleScope.Pen(), 0xFFFFFFu);
    QCOMPARE(f.storedValue(u"Pen_color"_s), u"0"_s);
    QCOMPARE(f.spectrum.Peak(), 0x00FF00u);
}

void TestVisualizationPanel::drawsWhilePlaying_data()
{
    QTest::addColumn<int>("visMode");
    QTest::addColumn<int>("drawn");
    QTest::newRow("circle scope") << 0 << 0;
    QTest::newRow("oscilloscope") << 1 << 1;
    QTest::newRow("spectrum") << 2 << 2;
    QTest::newRow("only the low 8 bits count") << 0x102 << 2;
    QTest::newRow("mode 3 draws nothing") << 3 << -1;
}

void TestVisualizationPanel::drawsWhilePlaying()
{
    // A tick with a playing stream draws the chosen visualizer from the stream's sample or FFT
    // data at the panel's positions and shows its frame, cut to 78 × 78; other modes draw nothing.
    QFETCH(int, visMode);
    QFETCH(int, drawn);
    Fixture f;
    playTone();
    f.panel->setVisMode(visMode);
    f.panel->TimerPaintTimer();
    if (drawn < 0) {
        QVERIFY(!f.panel->paintBox()->hasFrame());
        return;
    }
    QVERIFY(f.panel->paintBox()->hasFrame());
    const QImage expected = expectedFrame(drawn);
    QCOMPARE(f.shown(), expected);
}

void TestVisualizationPanel::drawsNothingUnlessPlaying_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("framedBefore");
    for (const QString& how : { u"paused"_s, u"stopped"_s, u"released"_s }) {
        QTest::addRow("%s after a frame", qPrintable(how)) << how << true;
        QTest::addRow("%s from the start", qPrintable(how)) << how << false;
    }
}

void TestVisualizationPanel::drawsNothingUnlessPlaying()
{
    // With the stream paused, stopped or gone, ticks draw nothing: the last frame stays as it
    // was, and a clear paint box stays clear.
    QFETCH(QString, how);
    QFETCH(bool, framedBefore);
    Fixture f;
    playTone();
    f.panel->setVisMode(1);
    if (framedBefore)
        f.panel->TimerPaintTimer();
    const QImage before = f.shown();

    if (how == u"paused"_s)
        PauseStream(currentStream);
    else if (how == u"stopped"_s)
        QVERIFY(audio::stop(currentStream));
    else
        StopStream(currentStream);
    std::vector<float> block(2 * 1024);
    audio::render(block);
    // A drawn frame would now show in red.
    f.panel->SetVisPenColor(0x0000FF);
    f.panel->TimerPaintTimer();
    f.panel->DrawVisualization(currentStream, 1);

    QCOMPARE(f.panel->paintBox()->hasFrame(), framedBefore);
    QCOMPARE(f.shown(), before);
}

void TestVisualizationPanel::drawsNothingWhileMinimised()
{
    // While the main window is minimised the ticks draw nothing, and drawing resumes once it is
    // restored.
    Fixture f;
    QWidget window;
    f.panel->setParent(&window);
    window.showMinimized();
    playTone();
    f.panel->TimerPaintTimer();
    QVERIFY(!f.panel->paintBox()->hasFrame());

    window.showNormal();
    f.panel->TimerPaintTimer();
    QVERIFY(f.panel->paintBox()->hasFrame());
    f.panel->setParent(nullptr);
}

void TestVisualizationPanel::clearedPaintBoxShowsTheBackground()
{
    // The paint box shows the last frame over the picture; once cleared it paints nothing, and
    // the picture shows again.
    Fixture f;
    QPixmap picture(78, 78);
    picture.fill(Qt::green);
    f.panel->background()->setPixmap(picture);
    f.circleScope.setBackColor(0xFF0000); // blue
    playTone();
    f.panel->TimerPaintTimer();
    QCOMPARE(f.panel->grab().toImage().pixelColor(2, 2), QColor(Qt::blue));

    f.panel->clearFrame();
    QVERIFY(!f.panel->paintBox()->hasFrame());
    QCOMPARE(f.panel->grab().toImage().pixelColor(2, 2), QColor(Qt::green));
}

void TestVisualizationPanel::backgroundPicture_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("png") << QByteArray("png");
    QTest::newRow("jpg") << QByteArray("jpg");
    QTest::newRow("bmp") << QByteArray("bmp");
}

void TestVisualizationPanel::backgroundPicture()
{
    // A picture is fitted into a white 80 × 80 bitmap, stored as a 24-bit Images/Background.bmp
    // and shown, and all three visualizers draw over it from then on.
    QFETCH(QByteArray, format);
    Fixture f;
    const QString source = f.folder.path(u"picture."_s + QString::fromLatin1(format));
    writePicture(source, format);
    QVERIFY(f.panel->applyBackgroundPicture(source));

    QFile file(f.backgroundFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("BM"));
    QCOMPARE(qFromLittleEndian<qint32>(bytes.constData() + 18), 80);
    QCOMPARE(qAbs(qFromLittleEndian<qint32>(bytes.constData() + 22)), 80);
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 28), quint16 { 24 });

    const QImage stored = QImage::fromData(bytes, "BMP").convertToFormat(QImage::Format_RGB32);
    const QRgb white = qRgb(255, 255, 255);
    const QRgb blue = qRgb(0, 0, 200);
    for (int x : { 0, 40, 79 }) {
        QCOMPARE(stored.pixel(x, 0), white);
        QCOMPARE(stored.pixel(x, 14), white);
        QVERIFY(near(stored.pixel(x, 15), blue));
        QVERIFY(near(stored.pixel(x, 64), blue));
        QCOMPARE(stored.pixel(x, 65), white);
        QCOMPARE(stored.pixel(x, 79), white);
    }

    QCOMPARE(
        f.panel->background()->pixmap().toImage().convertToFormat(QImage::Format_RGB32), stored);
    QVERIFY(f.circleScope.isBackgroundUsed());
    QVERIFY(f.oscilloscope.isBackgroundUsed());
    QVERIFY(f.spectrum.isBackgroundUsed());
    QCOMPARE(argbFromColorRef(f.circleScope.background().pixel(40, 14)), white);
    QVERIFY(
        near(argbFromColorRef(f.oscilloscope.background().pixel(40, 40)), stored.pixel(40, 40)));
    QCOMPARE(f.spectrum.background(), f.circleScope.background());
    QCOMPARE(f.oscilloscope.background(), f.circleScope.background());
}

void TestVisualizationPanel::backgroundCommandAsksInThePictureFolder()
{
    // The background command asks for a PNG, JPG or BMP picture in Images/Background/ and applies
    // the one chosen; a cancelled dialog changes nothing.
    Fixture f;
    QDir(f.folder.root()).mkpath(u"Images/Background"_s);
    const QString source = f.folder.path(u"Images/Background/Waves.png"_s);
    writePicture(source, "png");

    QString folder;
    QStringList filters;
    answerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        folder = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        dialog->reject();
    });
    f.panel->paintPop()->Background1()->trigger();
    QCOMPARE(folder, QDir(f.folder.path(u"Images/Background"_s)).absolutePath());
    // The dialog shows runs of blanks in a filter's name as one.
    QCOMPARE(filters, QStringList { u"(PNG, JPG, BMP) FILE (*.png *.jpg *.bmp)"_s });
    QVERIFY(!QFile::exists(f.backgroundFile()));

    answerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        dialog->selectFile(source);
        // QFileDialog hides accept(); the public one of QDialog reaches it.
        static_cast<QDialog*>(dialog)->accept();
    });
    f.panel->paintPop()->Background1()->trigger();
    QVERIFY(QFile::exists(f.backgroundFile()));
    QVERIFY(f.spectrum.isBackgroundUsed());
}

void TestVisualizationPanel::unusablePictureChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("imagesFolder");
    QTest::addColumn<QString>("message");
    QTest::newRow("broken png") << u"broken.png"_s << QByteArray("\x89PNG\r\n\x1a\n garbage")
                                << true << u"cannot be read"_s;
    QTest::newRow("text named jpg")
        << u"notes.jpg"_s << QByteArray("just text") << true << u"cannot be read"_s;
    QTest::newRow("empty bmp") << u"empty.bmp"_s << QByteArray() << true << u"cannot be read"_s;
    QTest::newRow("missing file") << u"missing.png"_s << QByteArray() << true
                                  << u"cannot be read"_s;
    QTest::newRow("Images folder missing")
        << u"good.png"_s << QByteArray() << false << u"cannot be stored"_s;
}

void TestVisualizationPanel::unusablePictureChangesNothing()
{
    // A picture that cannot be read, or a bitmap that cannot be stored, is reported in an error
    // box naming the file; the shown picture, the visualizers and the stored file stay as they
    // were.
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, imagesFolder);
    QFETCH(QString, message);
    Fixture f;
    const QString earlier = f.folder.path(u"earlier.png"_s);
    writePicture(earlier, "png");
    QVERIFY(f.panel->applyBackgroundPicture(earlier));

    const QString source = f.folder.path(name);
    if (name == u"good.png"_s) {
        writePicture(source, "png");
    } else if (name != u"missing.png"_s) {
        QVERIFY(testsupport::writeFile(source, content));
    }
    if (!imagesFolder) {
        QVERIFY(QDir(f.folder.path(u"Images"_s)).removeRecursively());
        // Something else stands in its way, so the folder cannot be made by accident either.
        QVERIFY(testsupport::writeFile(f.folder.path(u"Images"_s)));
    }
    const BackgroundState before(f);

    QString shownText;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    answerNextModal<QMessageBox>([&](QMessageBox* box) {
        shownText = box->text();
        shownIcon = box->icon();
        box->accept();
    });
    QVERIFY(!f.panel->applyBackgroundPicture(source));
    QCOMPARE(shownIcon, QMessageBox::Critical);
    QVERIFY2(shownText.contains(message), qPrintable(shownText));
    QVERIFY2(shownText.contains(imagesFolder ? name : u"Background.bmp"_s), qPrintable(shownText));
    QVERIFY(BackgroundState(f) == before);
}

void TestVisualizationPanel::storedBackgroundAtFirstShowing()
{
    // The first showing shows the stored Images/Background.bmp and gives it to the visualizers;
    // without that file nothing changes and the visualizers keep their plain background colour.
    Fixture f;
    QVERIFY(!f.panel->showStoredBackground());
    QVERIFY(f.panel->background()->pixmap().isNull());
    QVERIFY(!f.spectrum.isBackgroundUsed());

    QVERIFY(
        QFile::copy(testsupport::dataSourcePath(u"Images/Background.bmp"_s), f.backgroundFile()));
    QVERIFY(f.panel->showStoredBackground());
    const QImage stored(f.backgroundFile());
    QCOMPARE(f.panel->background()->pixmap().size(), stored.size());
    QVERIFY(f.circleScope.isBackgroundUsed());
    QVERIFY(f.oscilloscope.isBackgroundUsed());
    QVERIFY(f.spectrum.isBackgroundUsed());
    QCOMPARE(argbFromColorRef(f.spectrum.background().pixel(10, 10)),
        stored.convertToFormat(QImage::Format_RGB32).pixel(10, 10));
}

QTEST_MAIN(TestVisualizationPanel)
#include "tst_visualizationpanel.moc"
