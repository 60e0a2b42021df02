#include "platform/desktopassociations.h"
#include "platform/filestore.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <array>

using namespace Qt::StringLiterals;

namespace {

using CheckList = std::array<bool, kAssociationRowCount>;
constexpr CheckList kAllChecked { true, true, true, true };
constexpr CheckList kNoneChecked { false, false, false, false };

QString toolPath(const QString& name) { return QStandardPaths::findExecutable(name); }

// Splits an Exec value the way the desktop entry rules read it: string escapes first, then
// arguments, each either bare (no reserved character) or quoted as a whole (with the double
// quote, backtick, dollar and backslash escaped inside). A value that breaks a rule gives an empty
// list, so a sloppy quoting fails here even when a lenient reader would have taken it.
QStringList execArguments(const QString& raw)
{
    QString value;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != u'\\') {
            value += raw[i];
            continue;
        }
        if (++i == raw.size())
            return {};
        const QChar escaped = raw[i];
        if (escaped == u's')
            value += u' ';
        else if (escaped == u'n')
            value += u'\n';
        else if (escaped == u't')
            value += u'\t';
        else if (escaped == u'r')
            value += u'\r';
        else if (escaped == u'\\')
            value += u'\\';
        else
            return {};
    }

    static const QString reserved = u" \t\n\"'\\><~|&;$*?#()`"_s;
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\') {
                if (++i == value.size() || !u"\"`$\\"_s.contains(value[i]))
                    return {};
                current += value[i];
            } else if (c == u'`' || c == u'$') {
                return {};
            } else {
                current += c;
            }
        } else if (c == u' ') {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else if (c == u'"' && !inArgument) {
            quoted = inArgument = true;
        } else if (reserved.contains(c)) {
            return {};
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted)
        return {};
    if (inArgument)
        arguments.append(current);
    return arguments;
}

// One user's XDG folders, made fresh for a test, plus a "system" configuration folder that stands
// in for /etc/xdg. The player is this test binary: xdg-mime accepts a default only when the
// entry's program exists.
class Desktop {
public:
    Desktop()
    {
        QDir root(m_dir.path());
        root.mkpath(u"data"_s);
        root.mkpath(u"config"_s);
        root.mkpath(u"system"_s);
    }

    ~Desktop()
    {
        // Tests take write permission away from folders; give it back so they can be removed.
        QDirIterator folders(m_dir.path(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
            QDirIterator::Subdirectories);
        while (folders.hasNext())
            QFile::setPermissions(
                folders.next(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString root() const { return m_dir.path(); }
    QString dataHome() const { return root() + u"/data"_s; }
    QString configHome() const { return root() + u"/config"_s; }
    QString systemConfig() const { return root() + u"/system"_s; }
    QString applications() const { return dataHome() + u"/applications"_s; }
    QString mimeApps() const { return configHome() + u"/mimeapps.list"_s; }
    QString entry(const QString& name) const { return applications() + u'/' + name; }

    AssociationPlaces places(
        const QString& executable = QCoreApplication::applicationFilePath()) const
    {
        return AssociationPlaces { dataHome(), configHome(), executable };
    }

    // The raw value of key in an entry file, escapes as written; a null string when missing.
    QString entryValue(const QString& name, const QString& key) const
    {
        const QString prefix = key + u'=';
        for (const QString& line :
            QString::fromUtf8(testsupport::readFile(entry(name))).split(u'\n')) {
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        }
        return {};
    }

    // The environment of the desktop tools: these folders only, and no desktop session, so that
    // xdg-mime answers in its generic mode from the files alone.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, root());
        env.insert(u"XDG_DATA_HOME"_s, dataHome());
        env.insert(u"XDG_CONFIG_HOME"_s, configHome());
        env.insert(u"XDG_DATA_DIRS"_s, dataHome());
        env.insert(u"XDG_CONFIG_DIRS"_s, systemConfig());
        for (const QString& name : { u"XDG_CURRENT_DESKTOP"_s, u"XDG_MENU_PREFIX"_s,
                 u"DESKTOP_SESSION"_s, u"KDE_FULL_SESSION"_s, u"KDE_SESSION_VERSION"_s,
                 u"GNOME_DESKTOP_SESSION_ID"_s, u"MATE_DESKTOP_SESSION_ID"_s, u"DISPLAY"_s,
                 u"WAYLAND_DISPLAY"_s, u"DBUS_SESSION_BUS_ADDRESS"_s })
            env.remove(name);
        return env;
    }

    QString xdgDefault(const QString& mimeType) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(toolPath(u"xdg-mime"_s), { u"query"_s, u"default"_s, mimeType });
        if (!process.waitForFinished(30000))
            return u"<xdg-mime did not finish>"_s;
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // Every file below the user's two folders with its bytes.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> files;
        for (const QString& folder : { dataHome(), configHome() }) {
            QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                files.insert(path, testsupport::readFile(path));
            }
        }
        return files;
    }

    // False when permissions do not hold this process back (root).
    static bool folderRefusesWrites(const QString& folder)
    {
        QFile probe(folder + u"/probe"_s);
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.remove();
        return false;
    }

private:
    QTemporaryDir m_dir;
};

const QStringList kEntryNames { u"lurimo-mp3.desktop"_s, u"lurimo-wma.desktop"_s,
    u"lurimo-ape.desktop"_s, u"lurimo-flac.desktop"_s };
const QList<QStringList> kMimeTypes {
    { u"audio/mpeg"_s, u"audio/mp3"_s, u"audio/x-mp3"_s },
    { u"audio/x-ms-wma"_s },
    { u"audio/x-ape"_s },
    { u"audio/flac"_s, u"audio/x-flac"_s },
};

// A program installed system-wide that is the default of every type unless the user says
// otherwise; it keeps xdg-mime from falling back on any entry that handles a type.
void installSystemDefault(const Desktop& desktop)
{
    QVERIFY(testsupport::writeFile(desktop.entry(u"other-player.desktop"_s),
        "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %f\n"
        "MimeType=audio/mpeg;audio/mp3;audio/x-mp3;audio/x-ms-wma;audio/x-ape;audio/flac;"
        "audio/x-flac;\n"));
    QByteArray defaults = "[Default Applications]\n";
    for (const QStringList& types : kMimeTypes) {
        for (const QString& type : types)
            defaults += type.toUtf8() + "=other-player.desktop;\n";
    }
    QVERIFY(testsupport::writeFile(desktop.systemConfig() + u"/mimeapps.list"_s, defaults));
}

} // namespace

class TestDesktopAssociations : public QObject {
    Q_OBJECT

private slots:
    void registersEveryRow_data();
    void registersEveryRow();
    void xdgMimeNamesThePlayer();
    void releaseLeavesNoDefault();
    void foreignDefaultLeftAloneThenTaken();
    void keepsOtherLinesByteForByte_data();
    void keepsOtherLinesByteForByte();
    void quotesExecutablePath_data();
    void quotesExecutablePath();
    void normalisesExtension_data();
    void normalisesExtension();
    void unwritableFileRaisesError_data();
    void unwritableFileRaisesError();
    void refusedReleaseChangesNothing_data();
    void refusedReleaseChangesNothing();
    void registeringTwiceEqualsOnce();
    void placesFollowXdgVariables_data();
    void placesFollowXdgVariables();
};

void TestDesktopAssociations::registersEveryRow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("icon");

    QTest::newRow("mp3") << 0 << u"MP3MUSIC"_s << u"mp3.ico"_s;
    QTest::newRow("wma") << 1 << u"WMAMUSIC"_s << u"wma.ico"_s;
    QTest::newRow("ape") << 2 << u"APEMUSIC"_s << u"ape.ico"_s;
    QTest::newRow("flac shows the mp3 icon") << 3 << u"FLACMUSIC"_s << u"mp3.ico"_s;
}

void TestDesktopAssociations::registersEveryRow()
{
    // Checking every row writes each type's entry with its name, icon beside the executable,
    // command and MIME types, names it as the default of those types, and refreshes the cache.
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, icon);

    Desktop desktop;
    DesktopAssociations associations(desktop.places());
    QVERIFY(!associations.ClassKeyExists(row));
    associations.applyCheckList(kAllChecked);

    const QString entry = kEntryNames[row];
    QVERIFY(associations.ClassKeyExists(row));
    QCOMPARE(desktop.entryValue(entry, u"Type"_s), u"Application"_s);
    QCOMPARE(desktop.entryValue(entry, u"Name"_s), name);
    QCOMPARE(desktop.entryValue(entry, u"Icon"_s),
        QCoreApplication::applicationDirPath() + u"/Images/Icons/"_s + icon);
    QCOMPARE(execArguments(desktop.entryValue(entry, u"Exec"_s)),
        QStringList({ QCoreApplication::applicationFilePath(), u"%f"_s }));
    QCOMPARE(desktop.entryValue(entry, u"MimeType"_s), kMimeTypes[row].join(u';') + u';');

    const QString list = QString::fromUtf8(testsupport::readFile(desktop.mimeApps()));
    QVERIFY(list.startsWith(u"[Default Applications]\n"_s));
    for (const QString& type : kMimeTypes[row])
        QVERIFY2(list.contains(u'\n' + type + u'=' + entry + u";\n"_s), qPrintable(list));

    if (!toolPath(u"desktop-file-validate"_s).isEmpty()) {
        QProcess validate;
        validate.start(toolPath(u"desktop-file-validate"_s), { desktop.entry(entry) });
        QVERIFY(validate.waitForFinished(30000));
        QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());
    }
    if (!toolPath(u"update-desktop-database"_s).isEmpty()) {
        const QByteArray cache
            = testsupport::readFile(desktop.applications() + u"/mimeinfo.cache"_s);
        for (const QString& type : kMimeTypes[row])
            QVERIFY2(cache.contains((type + u'=' + entry).toUtf8()), cache.constData());
    }
}

void TestDesktopAssociations::xdgMimeNamesThePlayer()
{
    // After registering, xdg-mime names the player's entry for every MIME type of every row, even
    // though the system names another program as the default.
    if (toolPath(u"xdg-mime"_s).isEmpty())
        QSKIP("xdg-mime is not installed");
    Desktop desktop;
    installSystemDefault(desktop);
    QCOMPARE(desktop.xdgDefault(u"audio/mpeg"_s), u"other-player.desktop"_s);

    DesktopAssociations(desktop.places()).applyCheckList(kAllChecked);
    for (int row = 0; row < kAssociationRowCount; ++row) {
        for (const QString& type : kMimeTypes[row])
            QCOMPARE(desktop.xdgDefault(type), kEntryNames[row]);
    }
}

void TestDesktopAssociations::releaseLeavesNoDefault()
{
    // Unchecking every row after registering removes the player's entries and default lines, so
    // no program is the default any more and the rows show unchecked.
    Desktop desktop;
    DesktopAssociations associations(desktop.places());
    associations.applyCheckList(kAllChecked);
    associations.applyCheckList(kNoneChecked);

    for (int row = 0; row < kAssociationRowCount; ++row) {
        QVERIFY(!associations.ClassKeyExists(row));
        QVERIFY(!QFile::exists(desktop.entry(kEntryNames[row])));
    }
    QCOMPARE(testsupport::readFile(desktop.mimeApps()), QByteArray("[Default Applications]\n"));
    QVERIFY(
        !testsupport::readFile(desktop.applications() + u"/mimeinfo.cache"_s).contains("lurimo"));

    if (toolPath(u"xdg-mime"_s).isEmpty())
        QSKIP("xdg-mime is not installed");
    for (const QStringList& types : kMimeTypes) {
        for (const QString& type : types)
            QCOMPARE(desktop.xdgDefault(type), QString());
    }
}

void TestDesktopAssociations::foreignDefaultLeftAloneThenTaken()
{
    // A row whose type another program has taken back still shows checked; releasing it keeps
    // the other program's defaults (taking only the player out of a shared line), and
    // registering takes the type back.
    Desktop desktop;
    DesktopAssociations associations(desktop.places());
    associations.AssocFileType(
        u".mp3"_s, u"MP3MUSIC"_s, {}, QCoreApplication::applicationFilePath());
    QVERIFY(testsupport::writeFile(desktop.entry(u"other-player.desktop"_s),
        "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %f\n"
        "MimeType=audio/mpeg;audio/mp3;\n"));
    QVERIFY(testsupport::writeFile(desktop.mimeApps(),
        "[Default Applications]\n"
        "audio/mpeg=other-player.desktop\n"
        "audio/mp3=other-player.desktop;lurimo-mp3.desktop;\n"));
    QVERIFY(associations.ClassKeyExists(0));

    associations.UnAssocFileType(u".mp3"_s);
    QVERIFY(!associations.ClassKeyExists(0));
    QCOMPARE(testsupport::readFile(desktop.mimeApps()),
        QByteArray("[Default Applications]\n"
                   "audio/mpeg=other-player.desktop\n"
                   "audio/mp3=other-player.desktop;\n"));

    // With nothing of the player's left, releasing again does not even rewrite the file.
    const FileStamp before = fileStamp(desktop.mimeApps());
    associations.UnAssocFileType(u".mp3"_s);
    QCOMPARE(fileStamp(desktop.mimeApps()), before);

    const bool haveXdgMime = !toolPath(u"xdg-mime"_s).isEmpty();
    if (haveXdgMime)
        QCOMPARE(desktop.xdgDefault(u"audio/mpeg"_s), u"other-player.desktop"_s);

    associations.AssocFileType(
        u".mp3"_s, u"MP3MUSIC"_s, {}, QCoreApplication::applicationFilePath());
    QCOMPARE(testsupport::readFile(desktop.mimeApps()),
        QByteArray("[Default Applications]\n"
                   "audio/mpeg=lurimo-mp3.desktop;\n"
                   "audio/mp3=lurimo-mp3.desktop;\n"
                   "audio/x-mp3=lurimo-mp3.desktop;\n"));
    if (!haveXdgMime)
        QSKIP("xdg-mime is not installed");
    for (const QString& type : kMimeTypes[0])
        QCOMPARE(desktop.xdgDefault(type), u"lurimo-mp3.desktop"_s);
}

void TestDesktopAssociations::keepsOtherLinesByteForByte_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    const QByteArray before = "# kept by hand\n"
                              "[Added Associations]\n"
                              "audio/mpeg=other-player.desktop;\n"
                              "\n"
                              "[Default Applications]\n"
                              "text/plain=editor.desktop\n"
                              "audio/mpeg = other-player.desktop\n"
                              "  # a comment between defaults\n"
                              "audio/flac=other-player.desktop;lurimo-flac.desktop;\n"
                              "Audio/MP3=old-one.desktop\n"
                              "audio/mp3=old-two.desktop\n"
                              "\n"
                              "[Removed Associations]\n"
                              "audio/x-ape=lurimo-ape.desktop;\n"
                              "image/png=viewer.desktop";
    const QByteArray after = "# kept by hand\n"
                             "[Added Associations]\n"
                             "audio/mpeg=other-player.desktop;\n"
                             "\n"
                             "[Default Applications]\n"
                             "text/plain=editor.desktop\n"
                             "audio/mpeg=lurimo-mp3.desktop;\n"
                             "  # a comment between defaults\n"
                             "audio/flac=other-player.desktop;\n"
                             "audio/mp3=lurimo-mp3.desktop;\n"
                             "audio/x-mp3=lurimo-mp3.desktop;\n"
                             "audio/x-ape=lurimo-ape.desktop;\n"
                             "\n"
                             "[Removed Associations]\n"
                             "audio/x-ape=lurimo-ape.desktop;\n"
                             "image/png=viewer.desktop";
    QTest::newRow("line feeds") << before << after;
    QTest::newRow("carriage returns and line feeds")
        << QByteArray(before).replace("\n", "\r\n") << QByteArray(after).replace("\n", "\r\n");
    QTest::newRow("no default section, no final line end")
        << QByteArray("[Added Associations]\naudio/mpeg=other-player.desktop;")
        << QByteArray("[Added Associations]\naudio/mpeg=other-player.desktop;\n"
                      "\n"
                      "[Default Applications]\n"
                      "audio/mpeg=lurimo-mp3.desktop;\n"
                      "audio/mp3=lurimo-mp3.desktop;\n"
                      "audio/x-mp3=lurimo-mp3.desktop;\n"
                      "audio/x-ape=lurimo-ape.desktop;\n");
}

void TestDesktopAssociations::keepsOtherLinesByteForByte()
{
    // Registering MP3 and APE and releasing WMA and FLAC changes only the default lines of those
    // types; comments, other sections, other types, order and line ends stay as they were.
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    Desktop desktop;
    QVERIFY(testsupport::writeFile(desktop.mimeApps(), before));
    DesktopAssociations(desktop.places()).applyCheckList({ true, false, true, false });
    QCOMPARE(testsupport::readFile(desktop.mimeApps()), after);
}

void TestDesktopAssociations::quotesExecutablePath_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("refused");

    QTest::newRow("plain") << u"player/lurimo"_s << false;
    QTest::newRow("blanks") << u"My Music Player/lurimo app"_s << false;
    QTest::newRow("double quotes") << u"the \"best\" player/lurimo"_s << false;
    QTest::newRow("dollar and backticks") << u"$HOME `id`/lurimo $(id)"_s << false;
    QTest::newRow("backslashes") << u"back\\slash\\\\/lurimo"_s << false;
    QTest::newRow("percent signs") << u"100% %f/lurimo%"_s << false;
    QTest::newRow("shell characters") << u"it's;a&b|c (x)*?#~<y>/lurimo"_s << false;
    QTest::newRow("not ascii") << u"音乐 播放器/lurimo"_s << false;
    QTest::newRow("line break") << u"player\n/usr/bin/touch /tmp/x/lurimo"_s << true;
    QTest::newRow("carriage return") << u"player\r/lurimo"_s << true;
    QTest::newRow("tab") << u"player\t/lurimo"_s << true;
    QTest::newRow("escape") << u"player\x1b/lurimo"_s << true;
}

void TestDesktopAssociations::quotesExecutablePath()
{
    // The command reads back as exactly the executable's path and the file, whatever the path
    // holds; a path that no quoting makes safe is refused with the error, writing nothing.
    QFETCH(QString, program);
    QFETCH(bool, refused);

    Desktop desktop;
    const QString executable = desktop.root() + u"/bin/"_s + program;
    const QString entry = desktop.entry(u"lurimo-mp3.desktop"_s);
    DesktopAssociations associations(desktop.places(executable));
    if (refused) {
        try {
            associations.AssocFileType(u"mp3"_s, u"MP3MUSIC"_s, {}, executable);
            QFAIL("no error raised");
        } catch (const AssociationError& error) {
            QCOMPARE(QString::fromStdString(error.what()), u"Failed to create key "_s + entry);
        }
        QVERIFY(desktop.snapshot().isEmpty());
        return;
    }

    associations.AssocFileType(u"mp3"_s, u"MP3MUSIC"_s, {}, executable);
    const QStringList arguments
        = execArguments(desktop.entryValue(u"lurimo-mp3.desktop"_s, u"Exec"_s));
    QCOMPARE(arguments.size(), 2);
    QCOMPARE(arguments[0], QString(executable).replace(u"%"_s, u"%%"_s));
    QCOMPARE(arguments[1], u"%f"_s);

    if (!toolPath(u"desktop-file-validate"_s).isEmpty()) {
        QProcess validate;
        validate.start(toolPath(u"desktop-file-validate"_s), { entry });
        QVERIFY(validate.waitForFinished(30000));
        QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());
    }

    // GLib's launcher runs the very program at that path with the file as its one argument.
    if (toolPath(u"gio"_s).isEmpty())
        return;
    const QString record = desktop.root() + u"/record"_s;
    QVERIFY(testsupport::writeFile(
        executable, "#!/bin/sh\nprintf '%s|%s|%s' \"$0\" \"$1\" \"$#\" > \"$RECORD\"\n"));
    QVERIFY(QFile::setPermissions(executable, QFile::ReadOwner | QFile::ExeOwner));
    const QString song = desktop.root() + u"/a song.mp3"_s;
    QProcessEnvironment env = desktop.environment();
    env.insert(u"RECORD"_s, record);
    QProcess gio;
    gio.setProcessEnvironment(env);
    gio.start(toolPath(u"gio"_s), { u"launch"_s, entry, song });
    QVERIFY(gio.waitForFinished(30000));
    if (program.contains(u'%')) {
        // GLib looks for the program before it undoes the doubled "%" and so turns such an
        // entry down; what matters is that it then runs nothing at all.
        QCOMPARE(gio.exitCode(), 1);
        QTest::qWait(200);
        QVERIFY(!QFile::exists(record));
        return;
    }
    QVERIFY2(gio.exitCode() == 0, gio.readAllStandardError().constData());
    QTRY_COMPARE(
        QString::fromUtf8(testsupport::readFile(record)), executable + u'|' + song + u"|1"_s);
}

void TestDesktopAssociations::normalisesExtension_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("withExecutable");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("mimeTypes");

    const QString mp3Types = u"audio/mpeg;audio/mp3;audio/x-mp3;"_s;
    QTest::newRow("bare") << u"mp3"_s << true << u"lurimo-mp3.desktop"_s << mp3Types;
    QTest::newRow("dots and capitals") << u"..MP3"_s << true << u"lurimo-mp3.desktop"_s << mp3Types;
    QTest::newRow("outside the list") << u".wav"_s << true << u"lurimo-wav.desktop"_s
                                      << u"audio/x-wav;audio/vnd.wave;audio/wav;"_s;
    QTest::newRow("empty") << QString() << true << QString() << QString();
    QTest::newRow("only dots") << u"..."_s << true << QString() << QString();
    QTest::newRow("no executable") << u".mp3"_s << false << QString() << QString();
    QTest::newRow("leaves the folder") << u"../../bin/mp3"_s << true << QString() << QString();
}

void TestDesktopAssociations::normalisesExtension()
{
    // Dots and letter case do not matter; an extension with nothing usable left, or a missing
    // executable, writes nothing at all.
    QFETCH(QString, extension);
    QFETCH(bool, withExecutable);
    QFETCH(QString, entry);
    QFETCH(QString, mimeTypes);

    Desktop desktop;
    DesktopAssociations associations(desktop.places());
    associations.AssocFileType(extension, u"MUSIC"_s, {},
        withExecutable ? QCoreApplication::applicationFilePath() : QString());
    if (entry.isEmpty()) {
        QVERIFY(desktop.snapshot().isEmpty());
        return;
    }
    QCOMPARE(desktop.snapshot().keys(), QStringList({ desktop.mimeApps(), desktop.entry(entry) }));
    QCOMPARE(desktop.entryValue(entry, u"MimeType"_s), mimeTypes);
    associations.UnAssocFileType(extension);
    QVERIFY(!QFile::exists(desktop.entry(entry)));
    QCOMPARE(testsupport::readFile(desktop.mimeApps()), QByteArray("[Default Applications]\n"));
}

enum class Obstacle {
    ApplicationsIsAFile,
    ReadOnlyEntry,
    ReadOnlyList,
    ReadOnlyApplicationsFolder,
    ReadOnlyConfigFolder,
};

void TestDesktopAssociations::unwritableFileRaisesError_data()
{
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("firstRowChecked");

    const QString create = u"Failed to create key %1"_s;
    const QString setData = u"Failed to set data for '%1'"_s;
    const QString entry = u"data/applications/lurimo-mp3.desktop"_s;
    const QString list = u"config/mimeapps.list"_s;
    QTest::newRow("applications folder is a file")
        << Obstacle::ApplicationsIsAFile << create << entry << false;
    QTest::newRow("read-only entry") << Obstacle::ReadOnlyEntry << setData << entry << true;
    QTest::newRow("read-only mimeapps.list") << Obstacle::ReadOnlyList << setData << list << true;
    QTest::newRow("read-only applications folder")
        << Obstacle::ReadOnlyApplicationsFolder << create << entry << false;
    QTest::newRow("read-only configuration folder")
        << Obstacle::ReadOnlyConfigFolder << create << list << true;
}

void TestDesktopAssociations::unwritableFileRaisesError()
{
    // A file that cannot be written stops the whole check list with an error naming it: the
    // rows after it stay unwritten and the cache is not refreshed.
    QFETCH(Obstacle, obstacle);
    QFETCH(QString, message);
    QFETCH(QString, file);
    QFETCH(bool, firstRowChecked);

    Desktop desktop;
    const QString path = desktop.root() + u'/' + file;
    const auto readOnlyFolder = QFile::ReadOwner | QFile::ExeOwner;
    switch (obstacle) {
    case Obstacle::ApplicationsIsAFile:
        QVERIFY(testsupport::writeFile(desktop.applications(), "not a folder"));
        break;
    case Obstacle::ReadOnlyEntry:
        QVERIFY(testsupport::writeFile(path, "[Desktop Entry]\nName=old\n"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        break;
    case Obstacle::ReadOnlyList:
        QVERIFY(testsupport::writeFile(path, "[Default Applications]\n"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        break;
    case Obstacle::ReadOnlyApplicationsFolder:
        QVERIFY(QDir().mkpath(desktop.applications()));
        QVERIFY(QFile::setPermissions(desktop.applications(), readOnlyFolder));
        if (!Desktop::folderRefusesWrites(desktop.applications()))
            QSKIP("permissions do not hold back root");
        break;
    case Obstacle::ReadOnlyConfigFolder:
        QVERIFY(QFile::setPermissions(desktop.configHome(), readOnlyFolder));
        if (!Desktop::folderRefusesWrites(desktop.configHome()))
            QSKIP("permissions do not hold back root");
        break;
    }

    DesktopAssociations associations(desktop.places());
    try {
        associations.applyCheckList(kAllChecked);
        QFAIL("no error raised");
    } catch (const AssociationError& error) {
        QCOMPARE(QString::fromStdString(error.what()), message.arg(path));
        QCOMPARE(error.path(), path);
    }
    QCOMPARE(associations.ClassKeyExists(0), firstRowChecked);
    for (int row = 1; row < kAssociationRowCount; ++row)
        QVERIFY(!associations.ClassKeyExists(row));
    QVERIFY(!QFile::exists(desktop.applications() + u"/mimeinfo.cache"_s));
}

void TestDesktopAssociations::refusedReleaseChangesNothing_data()
{
    QTest::addColumn<QFile::Permissions>("listPermissions");
    QTest::newRow("read-only mimeapps.list") << QFileDevice::Permissions(QFile::ReadOwner);
    QTest::newRow("unreadable mimeapps.list") << QFileDevice::Permissions(QFile::WriteOwner);
}

void TestDesktopAssociations::refusedReleaseChangesNothing()
{
    // Releasing while mimeapps.list cannot be rewritten (or read) refuses the whole release with
    // the error of a refused store: the default lines and the entries stay, the rows still show
    // checked, and the cache is not refreshed.
    QFETCH(QFile::Permissions, listPermissions);
    Desktop desktop;
    DesktopAssociations associations(desktop.places());
    associations.applyCheckList(kAllChecked);
    QFile::remove(desktop.applications() + u"/mimeinfo.cache"_s);
    const QMap<QString, QByteArray> before = desktop.snapshot();
    QVERIFY(QFile::setPermissions(desktop.mimeApps(), listPermissions));
    if (!(listPermissions & QFile::ReadOwner)
        && QFile(desktop.mimeApps()).open(QIODevice::ReadOnly))
        QSKIP("permissions do not hold back root");

    try {
        associations.applyCheckList(kNoneChecked);
        QFAIL("no error raised");
    } catch (const AssociationError& error) {
        QCOMPARE(QString::fromStdString(error.what()),
            u"Failed to set data for '%1'"_s.arg(desktop.mimeApps()));
    }
    QVERIFY(QFile::setPermissions(desktop.mimeApps(), QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(desktop.snapshot(), before);
    for (int row = 0; row < kAssociationRowCount; ++row)
        QVERIFY(associations.ClassKeyExists(row));
}

void TestDesktopAssociations::registeringTwiceEqualsOnce()
{
    // Pressing OK twice leaves the same files as pressing it once, and the second time rewrites
    // neither the entries nor the user's list.
    Desktop desktop;
    QVERIFY(testsupport::writeFile(
        desktop.mimeApps(), "[Default Applications]\ntext/plain=editor.desktop\n"));
    DesktopAssociations associations(desktop.places());
    const CheckList checked { true, false, true, true };
    associations.applyCheckList(checked);
    const QMap<QString, QByteArray> once = desktop.snapshot();
    const FileStamp list = fileStamp(desktop.mimeApps());
    const FileStamp entry = fileStamp(desktop.entry(kEntryNames[0]));

    associations.applyCheckList(checked);
    QCOMPARE(desktop.snapshot(), once);
    QCOMPARE(fileStamp(desktop.mimeApps()), list);
    QCOMPARE(fileStamp(desktop.entry(kEntryNames[0])), entry);
}

void TestDesktopAssociations::placesFollowXdgVariables_data()
{
    QTest::addColumn<QByteArray>("dataHome");
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QString>("applications");
    QTest::addColumn<QString>("list");

    QTest::newRow("set") << QByteArray("/x/data/") << QByteArray("/x/conf")
                         << u"/x/data/applications"_s << u"/x/conf/mimeapps.list"_s;
    QTest::newRow("unset") << QByteArray() << QByteArray() << u"/h/.local/share/applications"_s
                           << u"/h/.config/mimeapps.list"_s;
    QTest::newRow("relative is ignored")
        << QByteArray("data") << QByteArray("conf") << u"/h/.local/share/applications"_s
        << u"/h/.config/mimeapps.list"_s;
}

void TestDesktopAssociations::placesFollowXdgVariables()
{
    // The real places come from XDG_DATA_HOME and XDG_CONFIG_HOME, with the defaults below
    // $HOME when a variable is unset, empty or relative, and the player is this process.
    QFETCH(QByteArray, dataHome);
    QFETCH(QByteArray, configHome);
    QFETCH(QString, applications);
    QFETCH(QString, list);

    const QByteArray names[] = { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME" };
    QByteArray saved[3];
    bool wasSet[3];
    for (int i = 0; i < 3; ++i) {
        wasSet[i] = qEnvironmentVariableIsSet(names[i].constData());
        saved[i] = qgetenv(names[i].constData());
    }
    const QByteArray values[] = { "/h", dataHome, configHome };
    for (int i = 0; i < 3; ++i) {
        if (values[i].isEmpty())
            qunsetenv(names[i].constData());
        else
            qputenv(names[i].constData(), values[i]);
    }
    const DesktopAssociations associations;
    for (int i = 0; i < 3; ++i) {
        if (wasSet[i])
            qputenv(names[i].constData(), saved[i]);
        else
            qunsetenv(names[i].constData());
    }

    QCOMPARE(associations.applicationsFolder(), applications);
    QCOMPARE(associations.mimeAppsListPath(), list);
    QCOMPARE(associations.places().executablePath, QCoreApplication::applicationFilePath());
}

QTEST_GUILESS_MAIN(TestDesktopAssociations)
#include "tst_desktopassociations.moc"
