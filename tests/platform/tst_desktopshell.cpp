#include "platform/desktopshell.h"
#include "testsupport.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace desktopshell;

namespace {

// Stands in for a file manager on a private bus: records what it is asked to show and answers
// as told.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    enum class Answer { Shows, Fails, Silent };
    Q_ENUM(Answer)
    Answer answer = Answer::Shows;
    QStringList uris;
    QString startupId;
    int callCount = 0;

public slots:
    void ShowItems(const QStringList& itemUris, const QString& startupIdArgument)
    {
        ++callCount;
        uris = itemUris;
        startupId = startupIdArgument;
        if (answer == Answer::Fails)
            sendErrorReply(QDBusError::Failed, u"cannot show"_s);
        else if (answer == Answer::Silent)
            setDelayedReply(true);
    }
};

// A bus of our own with no activatable services, so that no real file manager is ever started.
class PrivateBus {
public:
    bool start(const QString& folder)
    {
        const QString configPath = folder + u"/bus.conf"_s;
        const QByteArray config = "<busconfig>\n"
                                  "  <type>session</type>\n"
                                  "  <listen>unix:dir="
            + QFile::encodeName(folder)
            + "</listen>\n"
              "  <auth>EXTERNAL</auth>\n"
              "  <policy context=\"default\">\n"
              "    <allow send_destination=\"*\"/>\n"
              "    <allow receive_sender=\"*\"/>\n"
              "    <allow own=\"*\"/>\n"
              "  </policy>\n"
              "</busconfig>\n";
        if (!testsupport::writeFile(configPath, config))
            return false;
        m_daemon.start(u"dbus-daemon"_s,
            { u"--config-file="_s + configPath, u"--print-address"_s, u"--nofork"_s });
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000))
            return false;
        address = QString::fromUtf8(m_daemon.readLine().trimmed());
        return !address.isEmpty();
    }
    ~PrivateBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    QString address;

private:
    QProcess m_daemon;
};

} // namespace

class TestDesktopShell : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup() { setDesktopOutletsForTesting({}); }
    void handsEachTargetOnAsAUrl_data();
    void handsEachTargetOnAsAUrl();
    void revealShowsTheFileAndFallsBackToItsFolder();
    void revealOfNoFileDoesNothing_data();
    void revealOfNoFileDoesNothing();
    void revealWithoutASessionBusOpensTheFolderAtOnce();
    void revealAsksTheFileManagerOverTheBus_data();
    void revealAsksTheFileManagerOverTheBus();

private:
    // Files of their own, with a blank, an ampersand and a non-Latin name to show that names go
    // out as URLs and nothing else.
    QTemporaryDir m_dir;
    QString m_file;
    QList<QUrl> m_opened;
    QList<QUrl> m_shown;
    std::function<void()> m_failShow;
};

void TestDesktopShell::initTestCase()
{
    // The default outlet must never reach a real desktop from here: no session bus is found, as
    // on a build machine.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));

    QVERIFY(QDir(m_dir.path()).mkpath(u"a folder/歌 & more"_s));
    m_file = m_dir.path() + u"/a folder/歌 & more/song one.mp3"_s;
    QVERIFY(testsupport::writeFile(m_file));
}

void TestDesktopShell::init()
{
    m_opened.clear();
    m_shown.clear();
    m_failShow = nullptr;
    setDesktopOutletsForTesting({
        [this](const QUrl& url) {
            m_opened.append(url);
            return !url.toString().contains(u"nohandler"_s);
        },
        [this](const QUrl& fileUrl, std::function<void()> failed) {
            m_shown.append(fileUrl);
            m_failShow = std::move(failed);
        },
    });
}

void TestDesktopShell::handsEachTargetOnAsAUrl_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("opened"); // fully encoded; empty when nothing may be opened
    QTest::addColumn<bool>("result");

    const QString cwd = QUrl::fromLocalFile(QDir::currentPath()).toString(QUrl::FullyEncoded);
    QTest::newRow("web address") << u"url"_s << u"https://example.org/a?b=c"_s
                                 << u"https://example.org/a?b=c"_s << true;
    QTest::newRow("empty url") << u"url"_s << QString() << QString() << false;
    QTest::newRow("no handler") << u"url"_s << u"https://nohandler.example/"_s
                                << u"https://nohandler.example/"_s << false;
    QTest::newRow("file with shell characters")
        << u"file"_s << u"/tmp/a b/x;rm -rf ~ $(id) `id`.txt"_s
        << u"file:///tmp/a%20b/x;rm%20-rf%20~%20$(id)%20%60id%60.txt"_s << true;
    QTest::newRow("relative file") << u"file"_s << u"notes.txt"_s << cwd + u"/notes.txt"_s << true;
    QTest::newRow("empty file") << u"file"_s << QString() << QString() << false;
    QTest::newRow("mail address") << u"mail"_s << u"someone@example.org"_s
                                  << u"mailto:someone@example.org"_s << true;
    QTest::newRow("mail with a subject")
        << u"mail"_s << u"someone@example.org?subject=Hi there"_s
        << u"mailto:someone@example.org?subject=Hi%20there"_s << true;
    QTest::newRow("empty mail address") << u"mail"_s << QString() << u"mailto:"_s << true;
}

void TestDesktopShell::handsEachTargetOnAsAUrl()
{
    // A web address, a file and a mail address each reach the desktop's handler as one URL
    // carrying the whole text; an empty address or path reaches nothing, and a refusal is
    // reported.
    QFETCH(QString, call);
    QFETCH(QString, target);
    QFETCH(QString, opened);
    QFETCH(bool, result);

    bool answer = false;
    if (call == u"url"_s)
        answer = openUrl(QUrl(target));
    else if (call == u"file"_s)
        answer = openFile(target);
    else
        answer = openMailTo(target);

    QCOMPARE(answer, result);
    if (opened.isEmpty()) {
        QVERIFY(m_opened.isEmpty());
    } else {
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().toString(QUrl::FullyEncoded), opened);
    }
    QVERIFY(m_shown.isEmpty());
}

void TestDesktopShell::revealShowsTheFileAndFallsBackToItsFolder()
{
    // Revealing asks the file manager for the file and opens nothing itself; only when the file
    // manager fails is the file's folder opened instead.
    QVERIFY(revealFile(m_file));
    QCOMPARE(m_shown, QList<QUrl> { QUrl::fromLocalFile(m_file) });
    QVERIFY(m_opened.isEmpty());

    QVERIFY(m_failShow);
    m_failShow();
    QCOMPARE(m_opened, QList<QUrl> { QUrl::fromLocalFile(QFileInfo(m_file).absolutePath()) });
}

void TestDesktopShell::revealOfNoFileDoesNothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << QString();
    QTest::newRow("missing") << m_dir.path() + u"/gone.mp3"_s;
    QTest::newRow("folder") << m_dir.path() + u"/a folder"_s;
    QTest::newRow("not a path") << u"Playing without sound: no output device"_s;
}

void TestDesktopShell::revealOfNoFileDoesNothing()
{
    // Only an existing file is revealed: for anything else neither the file manager nor a folder
    // is opened.
    QFETCH(QString, path);
    QVERIFY(!revealFile(path));
    QVERIFY(m_shown.isEmpty());
    QVERIFY(m_opened.isEmpty());
}

void TestDesktopShell::revealWithoutASessionBusOpensTheFolderAtOnce()
{
    // With the real file-manager outlet and no session bus to ask, the folder opens at once
    // instead of after a call's timeout.
    setDesktopOutletsForTesting({ [this](const QUrl& url) {
                                     m_opened.append(url);
                                     return true;
                                 },
        {} });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(revealFile(m_file));
    QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, 5000);
    QCOMPARE_LT(clock.elapsed(), 500);
    QCOMPARE(m_opened.first(), QUrl::fromLocalFile(QFileInfo(m_file).absolutePath()));
}

void TestDesktopShell::revealAsksTheFileManagerOverTheBus_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<FakeFileManager::Answer>("answer");
    QTest::addColumn<bool>("folderOpened");

    QTest::newRow("file manager shows it") << true << FakeFileManager::Answer::Shows << false;
    QTest::newRow("file manager fails") << true << FakeFileManager::Answer::Fails << true;
    QTest::newRow("file manager silent") << true << FakeFileManager::Answer::Silent << true;
    QTest::newRow("no file manager") << false << FakeFileManager::Answer::Shows << true;
    QTest::newRow("bus gone") << false << FakeFileManager::Answer::Shows << true;
}

void TestDesktopShell::revealAsksTheFileManagerOverTheBus()
{
    // The file manager is asked by ShowItems with the file's URI and an empty startup id; its
    // error, its silence or its absence opens the folder instead.
    QFETCH(bool, present);
    QFETCH(FakeFileManager::Answer, answer);
    QFETCH(bool, folderOpened);
    constexpr int kTimeoutMs = 500;
    if (QStandardPaths::findExecutable(u"dbus-daemon"_s).isEmpty())
        QSKIP("dbus-daemon is not installed");

    QTemporaryDir busFolder;
    auto bus = std::make_unique<PrivateBus>();
    QVERIFY(bus->start(busFolder.path()));
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    QDBusConnection player = QDBusConnection::connectToBus(bus->address, u"player "_s + tag);
    QDBusConnection manager = QDBusConnection::connectToBus(bus->address, u"manager "_s + tag);
    QVERIFY(player.isConnected() && manager.isConnected());

    FakeFileManager fileManager;
    fileManager.answer = answer;
    if (present) {
        QVERIFY(manager.registerObject(
            u"/org/freedesktop/FileManager1"_s, &fileManager, QDBusConnection::ExportAllSlots));
        QVERIFY(manager.registerService(u"org.freedesktop.FileManager1"_s));
    }
    if (QTest::currentDataTag() == "bus gone"_ba)
        bus.reset();

    setDesktopOutletsForTesting({ [this](const QUrl& url) {
                                     m_opened.append(url);
                                     return true;
                                 },
        [&player](const QUrl& fileUrl, std::function<void()> failed) {
            showItemOnBus(player, fileUrl, std::move(failed), kTimeoutMs);
        } });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(revealFile(m_file));

    if (present) {
        QTRY_COMPARE(fileManager.callCount, 1);
        QCOMPARE(fileManager.uris,
            QStringList { QUrl::fromLocalFile(m_file).toString(QUrl::FullyEncoded) });
        QCOMPARE(fileManager.startupId, QString());
    }
    if (folderOpened) {
        QTRY_COMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first(), QUrl::fromLocalFile(QFileInfo(m_file).absolutePath()));
        // A failure is taken at once; only silence is waited for, and that for the timeout.
        if (answer == FakeFileManager::Answer::Silent)
            QCOMPARE_GE(clock.elapsed(), kTimeoutMs - 50);
        else
            QCOMPARE_LT(clock.elapsed(), kTimeoutMs);
    } else {
        // Past the timeout: a file manager that answered must not get the folder opened too.
        QTest::qWait(kTimeoutMs + 200);
        QVERIFY(m_opened.isEmpty());
    }
    QDBusConnection::disconnectFromBus(u"player "_s + tag);
    QDBusConnection::disconnectFromBus(u"manager "_s + tag);
}

QTEST_GUILESS_MAIN(TestDesktopShell)
#include "tst_desktopshell.moc"
