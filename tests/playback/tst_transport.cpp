#include "playback/engine.h"
#include "playback/transport.h"
#include "testsupport.h"
#include "transportrig.h"
#include "widgets/imagelist.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <set>
#include <vector>

using namespace Qt::StringLiterals;
using transporttest::ListRows;
using transporttest::renderSeconds;

namespace {

QString fixture(const QString& relative) { return testsupport::fixturePath(relative); }

QStringList fixtures(const QStringList& relatives)
{
    QStringList paths;
    for (const QString& relative : relatives)
        paths.append(fixture(relative));
    return paths;
}

void renderToEnd(audio::Handle stream)
{
    std::vector<float> block(2 * 4096);
    for (int i = 0; i < 400 && audio::state(stream) == audio::ActiveState::Playing; ++i)
        audio::render(block);
}

double positionSeconds() { return StreamSeconds(CurrentStream, StreamTime::Position); }

bool showsCheckMark(const QAction* item)
{
    const QImage mark = ImageList::icon(ImageList::kCheckMark).pixmap(16).toImage();
    return !item->icon().isNull() && item->icon().pixmap(16).toImage() == mark;
}

// "x" for each item with the check mark, "-" for each without any picture.
QString marks(const std::vector<QAction*>& items)
{
    QString text;
    for (const QAction* item : items)
        text += showsCheckMark(item) ? u'x' : item->icon().isNull() ? u'-' : u'?';
    return text;
}

bool sameIcon(const QIcon& a, const QIcon& b)
{
    return a.pixmap(16).toImage() == b.pixmap(16).toImage();
}

} // namespace

class TestTransport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void backAndNext_data();
    void backAndNext();
    void endOfLastRow_data();
    void endOfLastRow();
    void failedRow_data();
    void failedRow();
    void advanceRowStaysOnTheDoubleClickedRow();
    void pauseThenPlayResumes();
    void stopThenPlay_data();
    void stopThenPlay();
    void playWithNothingToOpen();
    void rowPathIsTrimmedForCurrentPath();
    void seekBar_data();
    void seekBar();
    void volumeHint_data();
    void volumeHint();
    void muteAndUnmute();
    void modeMarksAcrossMenus();
    void nameLineScrolls_data();
    void nameLineScrolls();
    void randomRowsVary();
    void idleLengthOnlyWithoutStream();
    void queuesTheNextRow_data();
    void queuesTheNextRow();
    void userActionsDropTheQueue_data();
    void userActionsDropTheQueue();
    void queuedRowThatDoesNotOpen();

private:
    Transport& transport() { return m_rig->transport; }
    const TransportControls& controls() { return m_rig->controls; }
    ListRows& rows() { return m_rig->rows; }
    void chooseMode(int mode);
    void doubleClick(int row);
    // Double-clicks the row and plays it until the next row is queued; the queued stream.
    audio::Handle playUntilQueued(int row);

    transporttest::PlaybackSetup m_setup;
    std::unique_ptr<transporttest::TransportRig> m_rig;
};

void TestTransport::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    QVERIFY2(m_setup.start(), audio::lastError().c_str());
}

void TestTransport::cleanupTestCase() { FreeAudio(); }

void TestTransport::init()
{
    m_setup.texts->LagCode = kEnglish;
    m_rig = std::make_unique<transporttest::TransportRig>(*m_setup.equalizer, *m_setup.texts);
}

void TestTransport::cleanup()
{
    m_rig.reset();
    transporttest::resetPlayback();
}

void TestTransport::chooseMode(int mode)
{
    if (mode == Transport::kRepeatOne)
        transport().REPLAYONEClick();
    else if (mode == Transport::kRepeatAll)
        transport().REPLAYALLClick();
    else
        transport().RandompLayClick();
    QCOMPARE(transport().PlayMode(), quint8(mode));
}

void TestTransport::doubleClick(int row)
{
    rows().selected = row;
    transport().FileListDblClick();
}

audio::Handle TestTransport::playUntilQueued(int row)
{
    doubleClick(row);
    transport().MPTimeTimer();
    if (transport().queuedStream() != 0) {
        qWarning("queued a whole track early");
        return 0;
    }
    // The 5 s chirp: queued only once two seconds or less are left.
    renderSeconds(2.8);
    transport().MPTimeTimer();
    if (transport().queuedStream() != 0) {
        qWarning("queued more than two seconds before the end");
        return 0;
    }
    renderSeconds(0.4);
    transport().MPTimeTimer();
    return transport().queuedStream();
}

enum class Step { Back, Next };

void TestTransport::backAndNext_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("stepRow");
    QTest::addColumn<int>("played"); // -1: nothing starts

    QTest::newRow("back to the first row") << Step::Back << 1 << 0 << 0;
    QTest::newRow("back before the first row") << Step::Back << 0 << 0 << -1;
    QTest::newRow("back in the middle") << Step::Back << 3 << 2 << 2;
    QTest::newRow("next in the middle") << Step::Next << 2 << 3 << 3;
    QTest::newRow("next to the last row") << Step::Next << 3 << 4 << 4;
    QTest::newRow("next after the last row") << Step::Next << 4 << 4 << -1;
}

void TestTransport::backAndNext()
{
    // Back and Next step from StepRow and play that row; past either end nothing starts and
    // StepRow stays on the end row.
    QFETCH(Step, step);
    QFETCH(int, from);
    QFETCH(int, stepRow);
    QFETCH(int, played);
    rows().paths = fixtures(
        { u"tone.wav"_s, u"tone.flac"_s, u"tone-cbr.mp3"_s, u"tone.ape"_s, u"tone-24bit.flac"_s });
    transport().setStepRow(from);
    (step == Step::Back ? controls().BackBtn : controls().NextBtn)->click();
    QCOMPARE(transport().StepRow(), stepRow);
    if (played < 0) {
        QCOMPARE(CurrentStream, audio::Handle(0));
        QVERIFY(transport().CurrentPath().isEmpty());
        QVERIFY(!transport().MPTime()->isActive());
    } else {
        QCOMPARE(transport().CurrentPath(), rows().paths.at(played));
        QCOMPARE(audio::state(CurrentStream), audio::ActiveState::Playing);
        QVERIFY(transport().MPTime()->isActive());
        QVERIFY(transport().TimerPaint()->isActive());
    }
    QCOMPARE(transport().AdvanceRow(), 0);
}

void TestTransport::endOfLastRow_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("randomPick");
    QTest::addColumn<int>("nextRow");
    QTest::addColumn<int>("advanceRow");

    const QStringList three = fixtures({ u"tone.wav"_s, u"tone.flac"_s, u"tone.ape"_s });
    QTest::newRow("repeat all wraps to the first row")
        << three << int(Transport::kRepeatAll) << -1 << 0 << 0;
    QTest::newRow("repeat all restarts a single row")
        << fixtures({ u"tone.flac"_s }) << int(Transport::kRepeatAll) << -1 << 0 << 0;
    QTest::newRow("random plays the drawn row") << three << int(Transport::kRandom) << 1 << 1 << 2;
    QTest::newRow("random may draw the row that ended")
        << three << int(Transport::kRandom) << 2 << 2 << 2;
    QTest::newRow("repeat one loops") << three << int(Transport::kRepeatOne) << -1 << 2 << 2;
}

void TestTransport::endOfLastRow()
{
    // A track counts as ended only once it has played to its very end, not when the time texts
    // meet in its last second; then the play mode picks the next row.
    QFETCH(QStringList, paths);
    QFETCH(int, mode);
    QFETCH(int, randomPick);
    QFETCH(int, nextRow);
    QFETCH(int, advanceRow);
    rows().paths = paths;
    int drawnFrom = -1;
    transport().setRandomRowSource([&](int rowCount) {
        drawnFrom = rowCount;
        return randomPick;
    });
    chooseMode(mode);
    const int last = int(paths.size()) - 1;
    doubleClick(last);
    const audio::Handle first = CurrentStream;
    QVERIFY2(first != 0, audio::lastError().c_str());

    renderSeconds(1.5);
    transport().MPTimeTimer();
    transport().MPTimeTimer();
    QCOMPARE(controls().LEGLAB->text(), controls().POSLAB->text());
    QCOMPARE(CurrentStream, first);
    QCOMPARE(audio::state(first), audio::ActiveState::Playing);

    if (mode == Transport::kRepeatOne) {
        renderSeconds(1.0);
        transport().MPTimeTimer();
        QCOMPARE(CurrentStream, first);
        QCOMPARE(audio::state(first), audio::ActiveState::Playing);
        QVERIFY(positionSeconds() < 1.0);
        QCOMPARE(controls().LEGLAB->text(), u"00:00"_s);
    } else {
        renderToEnd(first);
        QCOMPARE(audio::state(first), audio::ActiveState::Stopped);
        transport().MPTimeTimer();
        QVERIFY(CurrentStream != first && CurrentStream != 0);
        QCOMPARE(audio::state(CurrentStream), audio::ActiveState::Playing);
        QCOMPARE(transport().CurrentPath(), paths.at(nextRow));
        QCOMPARE(controls().LEGLAB->text(), u"00:00"_s);
        QCOMPARE(controls().TrackBar->maximum(), 1999);
    }
    QCOMPARE(transport().AdvanceRow(), advanceRow);
    QCOMPARE(drawnFrom, mode == Transport::kRandom ? int(paths.size()) : -1);
}

void TestTransport::failedRow_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("nextRow");
    QTest::addColumn<int>("advanceRow");

    QTest::newRow("repeat all, missing file")
        << u"no-such-file.flac"_s << int(Transport::kRepeatAll) << 2 << 2;
    QTest::newRow("repeat all, undecodable file")
        << u"bad/text.mp3"_s << int(Transport::kRepeatAll) << 2 << 2;
    QTest::newRow("random") << u"no-such-file.flac"_s << int(Transport::kRandom) << 0 << 1;
    QTest::newRow("repeat one stays")
        << u"no-such-file.flac"_s << int(Transport::kRepeatOne) << 1 << 1;
}

void TestTransport::failedRow()
{
    // A row that cannot be opened releases the playing stream and shows the error length; the
    // progress timer then moves on as at the end of a track, except in repeat-one mode.
    QFETCH(QString, failing);
    QFETCH(int, mode);
    QFETCH(int, nextRow);
    QFETCH(int, advanceRow);
    rows().paths = fixtures({ u"tone.wav"_s, failing, u"tone.flac"_s });
    transport().setRandomRowSource([](int) { return 0; });
    chooseMode(mode);
    transport().PlayRow(0);
    const audio::Handle playing = CurrentStream;
    QVERIFY(playing != 0);

    doubleClick(1);
    QCOMPARE(CurrentStream, audio::Handle(0));
    QCOMPARE(audio::lengthBytes(playing), std::int64_t(-1));
    QCOMPARE(transport().CurrentPath(), rows().paths.at(1));
    QCOMPARE(controls().POSLAB->text(), u"00:-1"_s);
    QCOMPARE(controls().TrackBar->maximum(), 1);
    QCOMPARE(controls().TrackBar->value(), 0);
    QVERIFY(transport().MPTime()->isActive());

    // The running progress timer does the moving on.
    if (nextRow == 1) {
        QTest::qWait(3 * Transport::kProgressIntervalMs);
        QCOMPARE(controls().LEGLAB->text(), u"00:-1"_s);
        QVERIFY(transport().MPTime()->isActive());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(transport().CurrentPath(), rows().paths.at(nextRow), 2000);
        QCOMPARE(audio::state(CurrentStream), audio::ActiveState::Playing);
    }
    QCOMPARE(transport().CurrentPath(), rows().paths.at(nextRow));
    QCOMPARE(transport().AdvanceRow(), advanceRow);
}

void TestTransport::advanceRowStaysOnTheDoubleClickedRow()
{
    // Next moves StepRow but not AdvanceRow: in repeat-all mode the end of the row after the
    // double-clicked one plays that row again, and only its next end moves on.
    rows().paths = fixtures({ u"tone.wav"_s, u"tone.flac"_s, u"tone.ape"_s, u"tone-cbr.mp3"_s,
        u"tone.wav"_s, u"tone.flac"_s });
    chooseMode(Transport::kRepeatAll);
    doubleClick(3);
    QCOMPARE(transport().StepRow(), 3);
    QCOMPARE(transport().AdvanceRow(), 3);
    controls().NextBtn->click();
    QCOMPARE(transport().StepRow(), 4);
    QCOMPARE(transport().AdvanceRow(), 3);
    QCOMPARE(transport().CurrentPath(), rows().paths.at(4));

    const audio::Handle firstTime = CurrentStream;
    renderToEnd(firstTime);
    transport().MPTimeTimer();
    QVERIFY(CurrentStream != firstTime);
    QCOMPARE(transport().CurrentPath(), rows().paths.at(4));
    QCOMPARE(transport().AdvanceRow(), 4);

    renderToEnd(CurrentStream);
    transport().MPTimeTimer();
    QCOMPARE(transport().CurrentPath(), rows().paths.at(5));
    QCOMPARE(transport().AdvanceRow(), 5);
    QCOMPARE(transport().StepRow(), 4);
}

void TestTransport::pauseThenPlayResumes()
{
    // Pause holds the stream where it stands, stops both timers and clears the picture and the
    // now-playing line; Play resumes the same stream from there.
    rows().paths = fixtures({ u"chirp.flac"_s });
    QSignalSpy cleared(&transport(), &Transport::frameCleared);
    doubleClick(0);
    const audio::Handle stream = CurrentStream;
    QVERIFY(stream != 0);
    QCOMPARE(controls().NameLabel->text(), rows().paths.at(0));
    renderSeconds(0.5);

    controls().PauseBtn->click();
    QCOMPARE(audio::state(stream), audio::ActiveState::Paused);
    QVERIFY(!transport().MPTime()->isActive());
    QVERIFY(!transport().TimerPaint()->isActive());
    QCOMPARE(cleared.count(), 1);
    QVERIFY(controls().NameLabel->text().isEmpty());
    QCOMPARE(controls().NameLabel->x(), Transport::kNameLabelLeft);
    renderSeconds(0.5);
    QCOMPARE(positionSeconds(), 0.5);

    controls().PlayBtn->click();
    QCOMPARE(CurrentStream, stream);
    QCOMPARE(audio::state(stream), audio::ActiveState::Playing);
    QVERIFY(transport().MPTime()->isActive());
    // The paint timer goes on ticking while the stream plays.
    QTest::qWait(3 * Transport::kPaintIntervalMs);
    QVERIFY(transport().TimerPaint()->isActive());
    QCOMPARE(controls().NameLabel->text(), transport().CurrentPath());
    renderSeconds(0.7);
    transport().MPTimeTimer();
    QCOMPARE(controls().TrackBar->value(), 1200);
    QCOMPARE(controls().LEGLAB->text(), u"00:01"_s);
}

void TestTransport::stopThenPlay_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("looping");
    QTest::newRow("repeat one") << int(Transport::kRepeatOne) << true;
    QTest::newRow("repeat all") << int(Transport::kRepeatAll) << false;
    QTest::newRow("random") << int(Transport::kRandom) << false;
}

void TestTransport::stopThenPlay()
{
    // Stop releases the stream and resets the time labels; Play then opens the same file again,
    // set up as a started row (length, seek bar, loop, the slider's volume), and the first tick
    // does not take it for ended.
    QFETCH(int, mode);
    QFETCH(bool, looping);
    rows().paths = fixtures({ u"chirp.flac"_s, u"tone.wav"_s });
    transport().setRandomRowSource([](int) { return 1; });
    chooseMode(mode);
    QSignalSpy cleared(&transport(), &Transport::frameCleared);
    doubleClick(0);
    renderSeconds(1.2);
    transport().MPTimeTimer();
    QCOMPARE(controls().LEGLAB->text(), u"00:01"_s);
    QCOMPARE(controls().POSLAB->text(), u"00:04"_s);

    controls().StopBtn->click();
    QCOMPARE(CurrentStream, audio::Handle(0));
    QCOMPARE(controls().LEGLAB->text(), u"00:00"_s);
    QCOMPARE(controls().POSLAB->text(), u"00:00"_s);
    QVERIFY(!transport().MPTime()->isActive());
    QVERIFY(!transport().TimerPaint()->isActive());
    QCOMPARE(cleared.count(), 1);
    QVERIFY(controls().NameLabel->text().isEmpty());
    QCOMPARE(controls().TrackBar->value(), 1200);
    QCOMPARE(transport().CurrentPath(), rows().paths.at(0));
    controls().VOLTRACK->setValue(30);

    controls().PlayBtn->click();
    QVERIFY(CurrentStream != 0);
    QCOMPARE(audio::state(CurrentStream), audio::ActiveState::Playing);
    QCOMPARE(positionSeconds(), 0.0);
    QCOMPARE(controls().POSLAB->text(), u"00:04"_s);
    QCOMPARE(controls().TrackBar->maximum(), 4999);
    QCOMPARE(controls().TrackBar->value(), 0);
    QCOMPARE(audio::isLooping(CurrentStream), std::optional<bool>(looping));
    QCOMPARE(audio::volume(CurrentStream), std::optional<float>(0.3f));
    QVERIFY(transport().MPTime()->isActive());
    QVERIFY(transport().TimerPaint()->isActive());
    QCOMPARE(controls().NameLabel->text(), rows().paths.at(0));

    const audio::Handle reopened = CurrentStream;
    transport().MPTimeTimer();
    QCOMPARE(CurrentStream, reopened);
    QCOMPARE(transport().CurrentPath(), rows().paths.at(0));
    QCOMPARE(controls().LEGLAB->text(), u"00:00"_s);
}

void TestTransport::playWithNothingToOpen()
{
    // Play without a stream and without a file at CurrentPath starts nothing; the line shows the
    // path, and the paint timer, finding nothing to draw at its first tick, rests.
    controls().PlayBtn->click();
    QCOMPARE(CurrentStream, audio::Handle(0));
    QVERIFY(!transport().MPTime()->isActive());
    QVERIFY(transport().TimerPaint()->isActive());
    QTRY_VERIFY(!transport().TimerPaint()->isActive());

    rows().paths = fixtures({ u"no-such-file.flac"_s });
    transport().PlayRow(0);
    controls().StopBtn->click();
    controls().PlayBtn->click();
    QCOMPARE(CurrentStream, audio::Handle(0));
    QVERIFY(!transport().MPTime()->isActive());
    QVERIFY(transport().TimerPaint()->isActive());
    QCOMPARE(controls().NameLabel->text(), rows().paths.at(0));
}

void TestTransport::rowPathIsTrimmedForCurrentPath()
{
    // A row's path is opened and shown as stored, while CurrentPath, which Play reopens after
    // Stop, loses the blanks and control characters around it.
    const QString stored = u"  "_s + fixture(u"tone.wav"_s) + u"\t\r\n"_s;
    rows().paths = { stored };
    transport().PlayRow(0);
    QCOMPARE(transport().CurrentPath(), fixture(u"tone.wav"_s));
    QCOMPARE(controls().NameLabel->text(), stored);
    QCOMPARE(CurrentStream, audio::Handle(0));

    controls().StopBtn->click();
    controls().PlayBtn->click();
    QCOMPARE(audio::state(CurrentStream), audio::ActiveState::Playing);
    QCOMPARE(controls().NameLabel->text(), fixture(u"tone.wav"_s));
}

void TestTransport::seekBar_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void TestTransport::seekBar()
{
    // Any mouse button on the seek bar pauses while it is held; releasing it resumes playback at
    // the bar's position.
    QFETCH(Qt::MouseButton, button);
    rows().paths = fixtures({ u"lengths/silence-180s.flac"_s });
    doubleClick(0);
    QCOMPARE(controls().TrackBar->maximum(), 179999);
    renderSeconds(0.2);

    QTest::mousePress(controls().TrackBar, button);
    QCOMPARE(audio::state(CurrentStream), audio::ActiveState::Paused);
    QVERIFY(!transport().MPTime()->isActive());
    QVERIFY(!transport().TimerPaint()->isActive());
    QVERIFY(controls().NameLabel->text().isEmpty());

    controls().TrackBar->setValue(90500);
    QTest::mouseRelease(controls().TrackBar, button);
    QCOMPARE(positionSeconds(), 90.5);
    QCOMPARE(audio::state(CurrentStream), audio::ActiveState::Playing);
    QVERIFY(transport().MPTime()->isActive());
    QVERIFY(transport().TimerPaint()->isActive());
    QCOMPARE(controls().NameLabel->text(), transport().CurrentPath());
    renderSeconds(0.3);
    transport().MPTimeTimer();
    QCOMPARE(controls().TrackBar->value(), 90800);
    QCOMPARE(controls().LEGLAB->text(), u"01:30"_s);
}

void TestTransport::volumeHint_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<quint8>("language");
    QTest::addColumn<QString>("hint");
    QTest::newRow("50, English") << 50 << kEnglish << u"Volume → 50"_s;
    QTest::newRow("100, English") << 100 << kEnglish << u"Volume → 100"_s;
    QTest::newRow("100, Chinese") << 100 << kChinese << u"音量 → 100"_s;
    QTest::newRow("0, English") << 0 << kEnglish << u"Volume → 00"_s;
}

void TestTransport::volumeHint()
{
    // The slider sets the stream's volume, at every change and for every started row, and its
    // hint reads the language's volume text, an arrow and the volume read back.
    QFETCH(int, position);
    QFETCH(quint8, language);
    QFETCH(QString, hint);
    m_setup.texts->LagCode = language;
    rows().paths = fixtures({ u"tone.wav"_s });
    transport().PlayRow(0);
    controls().VOLTRACK->setValue(position);
    QCOMPARE(controls().VOLTRACK->toolTip(), hint);
    QCOMPARE(audio::volume(CurrentStream), std::optional<float>(float(position) / 100.0f));
}

void TestTransport::muteAndUnmute()
{
    // The mute button silences the whole output and shows the muted picture; the slider still
    // sets the stream's volume underneath, and un-muting gives full output whatever it was.
    audio::setOutputVolume(0.4f);
    rows().paths = fixtures({ u"tone.wav"_s });
    transport().PlayRow(0);

    controls().volumeBtn->click();
    QVERIFY(transport().isMuted());
    QCOMPARE(audio::outputVolume(), 0.0f);
    QVERIFY(sameIcon(controls().volumeBtn->icon(), ImageList::icon(ImageList::kMuted)));
    controls().VOLTRACK->setValue(20);
    QCOMPARE(audio::volume(CurrentStream), std::optional<float>(0.2f));
    QCOMPARE(audio::outputVolume(), 0.0f);

    controls().volumeBtn->click();
    QVERIFY(!transport().isMuted());
    QCOMPARE(audio::outputVolume(), 1.0f);
    QVERIFY(sameIcon(controls().volumeBtn->icon(), ImageList::icon(ImageList::kSoundOn)));
    QVERIFY(!sameIcon(ImageList::icon(ImageList::kMuted), ImageList::icon(ImageList::kSoundOn)));
}

void TestTransport::modeMarksAcrossMenus()
{
    // The chosen play mode's items carry the check mark on both menus, a menu registered later
    // included, and the playing stream loops exactly in repeat-one mode.
    QObject owner;
    const auto makeItems = [&owner] {
        return std::vector<QAction*> { new QAction(&owner), new QAction(&owner),
            new QAction(&owner) };
    };
    const std::vector<QAction*> pane = makeItems();
    const std::vector<QAction*> tray = makeItems();
    rows().paths = fixtures({ u"tone.wav"_s });
    transport().PlayRow(0);
    QCOMPARE(audio::isLooping(CurrentStream), std::optional<bool>(true));

    transport().addModeItems(pane[0], pane[1], pane[2]);
    QCOMPARE(marks(pane), u"x--"_s);
    pane[1]->trigger();
    QCOMPARE(transport().PlayMode(), Transport::kRepeatAll);
    QCOMPARE(marks(pane), u"-x-"_s);
    QCOMPARE(audio::isLooping(CurrentStream), std::optional<bool>(false));

    transport().addModeItems(tray[0], tray[1], tray[2]);
    QCOMPARE(marks(tray), u"-x-"_s);
    tray[2]->trigger();
    QCOMPARE(transport().PlayMode(), Transport::kRandom);
    QCOMPARE(marks(pane), u"--x"_s);
    QCOMPARE(marks(tray), u"--x"_s);
    QCOMPARE(audio::isLooping(CurrentStream), std::optional<bool>(false));

    pane[0]->trigger();
    QCOMPARE(transport().PlayMode(), Transport::kRepeatOne);
    QCOMPARE(marks(pane), u"x--"_s);
    QCOMPARE(marks(tray), u"x--"_s);
    QCOMPARE(audio::isLooping(CurrentStream), std::optional<bool>(true));
}

void TestTransport::nameLineScrolls_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("movedTo");
    QTest::newRow("moves left") << 10 << 7;
    QTest::newRow("beyond the right edge") << 600 << 597;
    QTest::newRow("at minus its width") << -100 << -103;
    QTest::newRow("past minus its width wraps to the right") << -101 << 487;
}

void TestTransport::nameLineScrolls()
{
    // Every tick moves the now-playing line 3 pixels left until it has left the strip by its
    // whole width; then it comes back in at the strip's right edge.
    QFETCH(int, left);
    QFETCH(int, movedTo);
    QLabel* name = controls().NameLabel;
    name->setText(u"a song"_s);
    name->setGeometry(left, 5, 100, 15);
    transport().MPTimeTimer();
    QCOMPARE(name->pos(), QPoint(movedTo, 5));
}

void TestTransport::randomRowsVary()
{
    // The built-in random order draws rows inside the pane and does not repeat one row for every
    // pick made in quick succession; an empty pane gives row 0 and plays nothing.
    for (int i = 0; i < 8; ++i)
        rows().paths.append(m_setup.folder.path(u"missing-%1.flac"_s.arg(i)));
    std::set<int> drawn;
    for (int i = 0; i < 40; ++i) {
        const int row = transport().NextRow(0, RowOrder::Random);
        QVERIFY(row >= 0 && row < 8);
        QCOMPARE(transport().CurrentPath(), rows().paths.at(row));
        drawn.insert(row);
    }
    QVERIFY(drawn.size() > 1);

    rows().paths.clear();
    const QString before = transport().CurrentPath();
    QCOMPARE(transport().NextRow(0, RowOrder::Random), 0);
    QCOMPARE(transport().NextRow(0, RowOrder::Sequential), 0);
    QCOMPARE(transport().CurrentPath(), before);
}

void TestTransport::idleLengthOnlyWithoutStream()
{
    // Loading a playlist resets the length label only when no stream is open, so the playing
    // track keeps its length on show.
    controls().POSLAB->setText(u"12:34"_s);
    transport().showIdleLength();
    QCOMPARE(controls().POSLAB->text(), u"00:00"_s);

    rows().paths = fixtures({ u"tone.wav"_s });
    transport().PlayRow(0);
    QCOMPARE(controls().POSLAB->text(), u"00:01"_s);
    transport().showIdleLength();
    QCOMPARE(controls().POSLAB->text(), u"00:01"_s);
}

// Rows of the queueing tests: 5 s chirps to queue from, 2 s tones between them.
QStringList queueRows()
{
    return fixtures({ u"tone.wav"_s, u"chirp.flac"_s, u"tone.flac"_s, u"chirp.flac"_s });
}

void TestTransport::queuesTheNextRow_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("queued"); // -1: nothing is queued
    QTest::addColumn<int>("advanceRow");

    QTest::newRow("repeat all, middle") << int(Transport::kRepeatAll) << 1 << 2 << 2;
    QTest::newRow("repeat all, last row wraps") << int(Transport::kRepeatAll) << 3 << 0 << 0;
    QTest::newRow("random, middle") << int(Transport::kRandom) << 1 << 2 << 1;
    QTest::newRow("random, last row") << int(Transport::kRandom) << 3 << 2 << 3;
    QTest::newRow("repeat one keeps looping") << int(Transport::kRepeatOne) << 3 << -1 << 3;
}

void TestTransport::queuesTheNextRow()
{
    // Two seconds before the end the row that the play mode goes to next is queued; once its join
    // is heard the window shows it as PlayRow would. Repeat one queues nothing and loops.
    QFETCH(int, mode);
    QFETCH(int, start);
    QFETCH(int, queued);
    QFETCH(int, advanceRow);
    rows().paths = queueRows();
    int draws = 0;
    transport().setRandomRowSource([&](int) {
        ++draws;
        return 2;
    });
    chooseMode(mode);
    const audio::Handle queuedStream = playUntilQueued(start);
    const audio::Handle first = CurrentStream;
    QCOMPARE(transport().queuedRow(), queued);
    if (queued < 0) {
        QCOMPARE(queuedStream, audio::Handle(0));
        QCOMPARE(audio::isLooping(first), std::optional<bool>(true));
        renderSeconds(2.0);
        transport().MPTimeTimer();
        QCOMPARE(CurrentStream, first);
        QVERIFY(positionSeconds() < 1.5);
        return;
    }
    QVERIFY(queuedStream != 0);
    QCOMPARE(audio::state(queuedStream), audio::ActiveState::Stopped);
    transport().MPTimeTimer();
    QCOMPARE(transport().queuedStream(), queuedStream); // queued once, drawn once
    QCOMPARE(draws, mode == Transport::kRandom ? 1 : 0);

    QSignalSpy started(&transport(), &Transport::trackStarted);
    renderToEnd(first);
    QCOMPARE(audio::state(queuedStream), audio::ActiveState::Playing);
    transport().MPTimeTimer();
    QCOMPARE(CurrentStream, queuedStream);
    QCOMPARE(audio::lengthBytes(first), std::int64_t(-1)); // released
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(0).toString(), rows().paths.at(queued));
    QCOMPARE(transport().CurrentPath(), rows().paths.at(queued));
    QCOMPARE(controls().NameLabel->text(), rows().paths.at(queued));
    QCOMPARE(controls().POSLAB->text(), TimeText(CurrentStream, StreamTime::Length));
    QCOMPARE(controls().TrackBar->maximum(), 1999);
    QCOMPARE(controls().LEGLAB->text(), u"00:00"_s);
    QCOMPARE(transport().AdvanceRow(), advanceRow);
    QCOMPARE(transport().StepRow(), start);
}

enum class Action {
    Next,
    Back,
    DoubleClick,
    Stop,
    PauseThenPlay,
    HandOff,
    ModeToRandom,
    ModeToRepeatOne,
    QueuedRowRemoved,
    OtherRowRemoved,
    ListLoaded,
};

void TestTransport::userActionsDropTheQueue_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("queuedAfterTick"); // the queued row one tick later

    // The 2 s tones are queued from at once.
    QTest::newRow("next") << Action::Next << false << 2;
    QTest::newRow("back") << Action::Back << false << 2;
    QTest::newRow("double-click") << Action::DoubleClick << false << -1;
    QTest::newRow("stop") << Action::Stop << false << -1;
    QTest::newRow("pause then play") << Action::PauseThenPlay << false << 2;
    QTest::newRow("hand-off") << Action::HandOff << false << 0;
    QTest::newRow("mode to random") << Action::ModeToRandom << false << 0;
    QTest::newRow("mode to repeat one") << Action::ModeToRepeatOne << false << -1;
    QTest::newRow("queued row removed") << Action::QueuedRowRemoved << false << 2;
    QTest::newRow("later row removed") << Action::OtherRowRemoved << true << 2;
    QTest::newRow("another list loaded") << Action::ListLoaded << false << 2;
}

void TestTransport::userActionsDropTheQueue()
{
    // Whatever the user does to the playing track, the play mode or the rows drops the queued
    // stream; where a track still plays on, the next tick queues the row now due.
    QFETCH(Action, action);
    QFETCH(bool, kept);
    QFETCH(int, queuedAfterTick);
    rows().paths = queueRows() + fixtures({ u"tone.wav"_s });
    transport().setRandomRowSource([](int) { return 0; });
    chooseMode(Transport::kRepeatAll);
    const audio::Handle queued = playUntilQueued(1);
    QCOMPARE(transport().queuedRow(), 2);
    const audio::Handle playing = CurrentStream;

    switch (action) {
    case Action::Next:
        controls().NextBtn->click();
        break;
    case Action::Back:
        controls().BackBtn->click();
        break;
    case Action::DoubleClick:
        doubleClick(3);
        break;
    case Action::Stop:
        controls().StopBtn->click();
        break;
    case Action::PauseThenPlay:
        controls().PauseBtn->click();
        controls().PlayBtn->click();
        break;
    case Action::HandOff:
        rows().paths.append(fixture(u"tone.flac"_s));
        transport().playAddedRow(5);
        break;
    case Action::ModeToRandom:
        transport().RandompLayClick();
        break;
    case Action::ModeToRepeatOne:
        transport().REPLAYONEClick();
        break;
    case Action::QueuedRowRemoved:
        // Row 2 goes, and the row after row 1 is now the one that stood after it.
        rows().paths.removeAt(2);
        transport().rowsChanged();
        break;
    case Action::OtherRowRemoved:
        rows().paths.removeAt(4);
        transport().rowsChanged();
        break;
    case Action::ListLoaded:
        rows().paths = fixtures({ u"tone.wav"_s, u"tone.wav"_s, u"tone-cbr.mp3"_s });
        transport().rowsChanged();
        break;
    }
    QCOMPARE(audio::lengthBytes(queued) >= 0, kept);
    QCOMPARE(transport().queuedStream() == queued, kept);
    transport().MPTimeTimer();
    QCOMPARE(transport().queuedRow(), queuedAfterTick);
    if (CurrentStream == playing && queuedAfterTick >= 0) {
        QVERIFY(transport().queuedStream() != 0);
        QCOMPARE(audio::joinState(CurrentStream), audio::JoinState::Queued);
    }
}

void TestTransport::queuedRowThatDoesNotOpen()
{
    // A row that cannot be opened is not queued; at the end of the track it is passed over as ever.
    rows().paths = fixtures({ u"chirp.flac"_s, u"no-such-file.flac"_s, u"tone.flac"_s });
    chooseMode(Transport::kRepeatAll);
    QCOMPARE(playUntilQueued(0), audio::Handle(0));
    QCOMPARE(transport().queuedRow(), -1);
    renderToEnd(CurrentStream);
    transport().MPTimeTimer();
    QCOMPARE(transport().CurrentPath(), rows().paths.at(1));
    QCOMPARE(CurrentStream, audio::Handle(0));
    QTRY_COMPARE_WITH_TIMEOUT(transport().CurrentPath(), rows().paths.at(2), 2000);
}

QTEST_MAIN(TestTransport)
#include "tst_transport.moc"
