// The real player in a real X window (run under xvfb-run by CTest), driven with xdotool.

#include "playerfolder.h"
#include "xsession.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace xsession;

namespace {

// _NET_WM_WINDOW_OPACITY as a fraction; 1 when the window does not carry it (opaque).
double windowOpacity(const QString& window)
{
    const QString text = run(u"xprop"_s, { u"-id"_s, window, u"_NET_WM_WINDOW_OPACITY"_s });
    const QRegularExpressionMatch match = QRegularExpression(u"= (\\d+)"_s).match(text);
    return match.hasMatch() ? match.captured(1).toDouble() / 4294967295.0 : 1.0;
}

bool near(double a, double b) { return qAbs(a - b) < 0.001; }

} // namespace

class TestWindowE2E : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowAppearsAtItsPlace();
    void dragIsTranslucentWhileHeldAndSnaps();
    void hideToTrayAndComeBackOnHandOff();
    void visualizationMovesWhilePlaying();
    void handedOverFilesBecomeRowsAndPlay();
    void closeImageEndsThePlayerCleanly();

private:
    QProcessEnvironment playerEnvironment() const;

    PlayerFolder m_installed;
    QTemporaryDir m_runtime;
    QProcess m_tray;
    QProcess m_player;
    QString m_window;
};

QProcessEnvironment TestWindowE2E::playerEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"QT_QPA_PLATFORM"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtime.path());
    // The trace is how the player tells what it received.
    environment.insert(u"LURIMO_STARTUP_TRACE"_s, u"1"_s);
    return environment;
}

void TestWindowE2E::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X display: run under xvfb-run");
    for (const QString& tool : { u"xdotool"_s, u"xprop"_s, u"import"_s }) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(tool + u" is not installed"_s));
    }
    // A tray, when one can be had, so that hiding really hides.
    if (!QStandardPaths::findExecutable(u"trayer"_s).isEmpty()) {
        m_tray.start(u"trayer"_s, { u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s });
        QVERIFY(m_tray.waitForStarted());
        QTest::qWait(300);
    }
    m_player.setProcessEnvironment(playerEnvironment());
    QVERIFY(m_installed.isValid());
    m_player.start(m_installed.binary(), {});
    QVERIFY(m_player.waitForStarted());
    QVERIFY(!(m_window = waitForVisibleWindow(kTimeoutMs)).isEmpty());
}

void TestWindowE2E::cleanupTestCase()
{
    for (QProcess* process : { &m_player, &m_tray }) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
        }
    }
}

void TestWindowE2E::windowAppearsAtItsPlace()
{
    // The frameless window shows at 384, 151, opaque, with the fixed client size, titled exactly
    // "Lurimo" for task bars and window lists.
    QCOMPARE(xdotool({ u"getwindowname"_s, m_window }), u"Lurimo"_s);
    QCOMPARE(run(u"xprop"_s, { u"-id"_s, m_window, u"_NET_WM_NAME"_s }),
        u"_NET_WM_NAME(UTF8_STRING) = \"Lurimo\""_s);
    QCOMPARE(windowPosition(m_window), QPoint(384, 151));
    const QString geometry = xdotool({ u"getwindowgeometry"_s, m_window });
    QVERIFY2(geometry.contains(u"Geometry: 370x508"_s), qPrintable(geometry));
    QCOMPARE(windowOpacity(m_window), 1.0);
}

void TestWindowE2E::dragIsTranslucentWhileHeldAndSnaps()
{
    // Dragging by the caption moves the window, translucent (100 of 255) while the button is
    // held and opaque after release; let go near the left edge, it snaps onto it.
    const QPoint start = windowPosition(m_window);
    const QPoint grab = start + QPoint(30, 9);
    xdotool({ u"mousemove"_s, QString::number(grab.x()), QString::number(grab.y()) });
    xdotool({ u"mousedown"_s, u"1"_s });
    QTRY_VERIFY_WITH_TIMEOUT(near(windowOpacity(m_window), 100.0 / 255.0), 5000);

    for (const QPoint& step : { QPoint(-20, 15), QPoint(-60, 30) }) {
        xdotool({ u"mousemove"_s, QString::number(grab.x() + step.x()),
            QString::number(grab.y() + step.y()) });
        QTRY_COMPARE(windowPosition(m_window), start + step);
        QVERIFY(near(windowOpacity(m_window), 100.0 / 255.0));
    }
    // 6 pixels from the left edge of the screen.
    const QPoint nearEdge(6 - start.x(), 30);
    xdotool({ u"mousemove"_s, QString::number(grab.x() + nearEdge.x()),
        QString::number(grab.y() + nearEdge.y()) });
    QTRY_COMPARE(windowPosition(m_window), QPoint(0, start.y() + 30));

    xdotool({ u"mouseup"_s, u"1"_s });
    QTRY_VERIFY_WITH_TIMEOUT(near(windowOpacity(m_window), 1.0), 5000);
    const QPoint rest = windowPosition(m_window);
    xdotool({ u"mousemove"_s, u"600"_s, u"600"_s });
    QTest::qWait(200);
    QCOMPARE(windowPosition(m_window), rest);
}

void TestWindowE2E::hideToTrayAndComeBackOnHandOff()
{
    // The hide image takes the window off the screen (to the tray; minimised where there is no
    // tray); a later start of the player brings it back and hands over its file.
    const QPoint corner = windowPosition(m_window);
    xdotool({ u"mousemove"_s, QString::number(corner.x() + 316), QString::number(corner.y() + 9) });
    xdotool({ u"click"_s, u"1"_s });
    const bool trayed = m_tray.state() == QProcess::Running;
    if (trayed)
        QVERIFY(waitForHiddenWindow(5000));

    QProcess second;
    QProcessEnvironment environment = playerEnvironment();
    environment.remove(u"DISPLAY"_s);
    second.setProcessEnvironment(environment);
    second.start(m_installed.binary(), { u"/music/e2e.mp3"_s });
    QVERIFY(second.waitForFinished(kTimeoutMs));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(!waitForVisibleWindow(5000).isEmpty());
    QString output;
    QTRY_VERIFY2((output += QString::fromUtf8(m_player.readAllStandardOutput()))
                     .contains(u"received: /music/e2e.mp3"_s),
        qPrintable(output + QString::fromUtf8(m_player.readAllStandardError())));
    if (!trayed)
        QSKIP("no tray: hiding minimised the window, which needs a window manager to show");
}

void TestWindowE2E::visualizationMovesWhilePlaying()
{
    // A handed-over file plays and the panel shows its picture moving: two grabs of the paint box
    // a moment apart differ.
    QVERIFY(!(m_window = waitForVisibleWindow(5000)).isEmpty());
    const QRect paintBox(windowPosition(m_window) + QPoint(9, 31), QSize(78, 78));
    const QByteArray before = grabScreen(paintBox);
    QVERIFY(!before.isEmpty());

    QProcess second;
    second.setProcessEnvironment(playerEnvironment());
    second.start(m_installed.binary(), { QStringLiteral(LURIMO_FIXTURES "/chirp.flac") });
    QVERIFY(second.waitForFinished(kTimeoutMs));
    QTest::qWait(500);
    const QByteArray playing = grabScreen(paintBox);
    QTest::qWait(300);
    QVERIFY(playing != before);
    QVERIFY(grabScreen(paintBox) != playing);
}

void TestWindowE2E::handedOverFilesBecomeRowsAndPlay()
{
    // Files handed over by later starts become rows of the file pane and entries of the current
    // playlist (named after the first file handed over), and playback moves to each in turn.
    QVERIFY(!(m_window = waitForVisibleWindow(5000)).isEmpty());
    const QString second = QStringLiteral(LURIMO_FIXTURES "/tone.wav");
    QProcess start;
    start.setProcessEnvironment(playerEnvironment());
    start.start(m_installed.binary(), { second });
    QVERIFY(start.waitForFinished(kTimeoutMs));
    QCOMPARE(start.exitCode(), 0);

    QString output;
    QTRY_VERIFY_WITH_TIMEOUT((output += QString::fromUtf8(m_player.readAllStandardOutput()))
                                 .contains(u"playing: "_s + second),
        5000);
    const QStringList played = output.split(u'\n').filter(QRegularExpression(u"^playing: "_s));
    QCOMPARE(played.constLast(), u"playing: "_s + second);

    // The first hand-off of this run named a file that does not exist: the playlist is named
    // after it, and only the two files that open are in it.
    QSettings playlists(m_installed.path(u"TextFile/MusicList.ini"_s), QSettings::IniFormat);
    playlists.beginGroup(u"e2e.mp3"_s);
    QCOMPARE(
        playlists.value(u"chirp.flac"_s).toString(), QStringLiteral(LURIMO_FIXTURES "/chirp.flac"));
    QCOMPARE(playlists.value(u"tone.wav"_s).toString(), second);
    playlists.endGroup();

    QTRY_COMPARE_WITH_TIMEOUT(
        rowLinesIn(QImage::fromData(grabScreen(filePane(windowPosition(m_window))))), 2, 5000);
}

void TestWindowE2E::closeImageEndsThePlayerCleanly()
{
    // The close image asks whether the playlist on show is the next start's (it differs from the
    // stored one); Yes stores it and ends the player with exit code 0, everything released on the
    // way out (a sanitizer build reports any leak or fault on standard error).
    QVERIFY(!(m_window = waitForVisibleWindow(5000)).isEmpty());
    const QPoint corner = windowPosition(m_window);
    xdotool({ u"mousemove"_s, QString::number(corner.x() + 360), QString::number(corner.y() + 9) });
    xdotool({ u"click"_s, u"1"_s });
    QString balloon;
    const auto findBalloon = [&balloon] {
        balloon = xdotool({ u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Lurimo $"_s })
                      .split(u'\n')
                      .value(0);
        return !balloon.isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(findBalloon(), 5000);
    const QPoint inside = windowPosition(balloon) + QPoint(10, 10);
    xdotool({ u"mousemove"_s, QString::number(inside.x()), QString::number(inside.y()) });
    xdotool({ u"key"_s, u"Return"_s });
    QVERIFY(m_player.waitForFinished(kTimeoutMs));
    QSettings settings(m_installed.path(u"TextFile/Config.ini"_s), QSettings::IniFormat);
    QCOMPARE(settings.value(u"Lurimo/List_Name"_s).toString(), u"e2e.mp3"_s);
    const QString errors = QString::fromUtf8(m_player.readAllStandardError());
    QCOMPARE(m_player.exitStatus(), QProcess::NormalExit);
    QVERIFY2(m_player.exitCode() == 0, qPrintable(errors));
    QVERIFY2(!errors.contains(u"Sanitizer"_s) && !errors.contains(u"runtime error"_s),
        qPrintable(errors));
}

QTEST_GUILESS_MAIN(TestWindowE2E)
#include "tst_windowe2e.moc"
