#include "platform/inidocument.h"
#include "platform/inifile.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Edit = std::function<void(IniFile&)>;

// Root ignores permission bits, so a folder is made read-only with the immutable attribute, which
// binds root too. Returns false where the file system or the capabilities do not allow it.
bool setImmutable(const QString& folder, bool on)
{
    return QProcess::execute(QStringLiteral("chattr"), { on ? u"+i"_s : u"-i"_s, folder }) == 0;
}

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void loneCarriageReturnAtTheEndStaysABreak();
    void readValue_data();
    void readValue();
    void sectionKeysInFileOrder();
    void write_data();
    void write();
    void refusedWrites();
    void outsideEditShowsAtNextRead();
    void encodingRoundTrip_data();
    void encodingRoundTrip();
    void killedWriterLeavesWholeFile();
    void writesReadBackAfterRestart_data();
    void writesReadBackAfterRestart();
    void staleTemporaryFilesRemoved();
    void readOnlyFolderRefusesEveryWrite_data();
    void readOnlyFolderRefusesEveryWrite();
};

void TestIniFile::loneCarriageReturnAtTheEndStaysABreak()
{
    // A file whose last line ends in a lone carriage return reads that line's value without it,
    // and still does after a line is added behind it.
    for (const QByteArray& text :
        { QByteArray("[Config]\r\nVolume=8\r"), QByteArray("[Config]\nVolume=8\r") }) {
        IniDocument document = IniDocument::parse(text);
        QCOMPARE(document.value(u"Config"_s, u"Volume"_s).value_or(QString()), u"8"_s);
        QVERIFY(document.setValue(u"Config"_s, u"Key"_s, u"1"_s).has_value());
        const IniDocument reparsed = IniDocument::parse(document.serialize());
        QCOMPARE(reparsed.value(u"Config"_s, u"Volume"_s).value_or(QString()), u"8"_s);
        QCOMPARE(reparsed.value(u"Config"_s, u"Key"_s).value_or(QString()), u"1"_s);
    }
}

void TestIniFile::readValue_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString dflt = QStringLiteral("<default>");
    QTest::newRow("plain") << QByteArray("[S]\nk=v\n") << u"S"_s << u"k"_s << u"v"_s;
    QTest::newRow("letter case") << QByteArray("[Lurimo]\nPen_Color=1\n") << u"LURIMO"_s
                                 << u"pen_color"_s << u"1"_s;
    QTest::newRow("blanks around names") << QByteArray("[ Language ]\n  REPLAYALL  = x\n")
                                         << u"Language"_s << u"REPLAYALL "_s << u"x"_s;
    QTest::newRow("first equals sign")
        << QByteArray("[S]\na=b=c\n") << u"S"_s << u"a"_s << u"b=c"_s;
    QTest::newRow("blanks dropped")
        << QByteArray("[S]\nk=   v w  \t\n") << u"S"_s << u"k"_s << u"v w"_s;
    QTest::newRow("double quotes")
        << QByteArray("[S]\nk=\"  v  \"\n") << u"S"_s << u"k"_s << u"  v  "_s;
    QTest::newRow("single quotes") << QByteArray("[S]\nk=' v'\n") << u"S"_s << u"k"_s << u" v"_s;
    QTest::newRow("unmatched quotes kept")
        << QByteArray("[S]\nk=\"v'\n") << u"S"_s << u"k"_s << u"\"v'"_s;
    QTest::newRow("empty value") << QByteArray("[S]\nk=\n") << u"S"_s << u"k"_s << QString();
    QTest::newRow("missing key") << QByteArray("[S]\nk=v\n") << u"S"_s << u"x"_s << dflt;
    QTest::newRow("missing section") << QByteArray("[S]\nk=v\n") << u"T"_s << u"k"_s << dflt;
    QTest::newRow("key of another section")
        << QByteArray("[S]\n[T]\nk=v\n") << u"S"_s << u"k"_s << dflt;
    QTest::newRow("first of duplicates")
        << QByteArray("[S]\nk=1\nK=2\n[s]\nk=3\n") << u"S"_s << u"k"_s << u"1"_s;
    QTest::newRow("CRLF") << QByteArray("[S]\r\nk=v\r\n") << u"S"_s << u"k"_s << u"v"_s;
    QTest::newRow("no final line break") << QByteArray("[S]\nk=v") << u"S"_s << u"k"_s << u"v"_s;
    QTest::newRow("key beginning with a bracket")
        << QByteArray("[S]\n[Live] a.mp3=/m/[Live] a.mp3\nb.mp3=/m/b.mp3\n") << u"S"_s << u"b.mp3"_s
        << u"/m/b.mp3"_s;
    QTest::newRow("bracket in section name")
        << QByteArray("[Best [2020]]\nk=v\n") << u"Best [2020]"_s << u"k"_s << u"v"_s;
    QTest::newRow("Chinese") << QByteArray("[流行]\n歌曲.mp3=/音乐/歌曲.mp3\n") << u"流行"_s
                             << u"歌曲.MP3"_s << u"/音乐/歌曲.mp3"_s;
    const QString longValue(3000, u'x');
    QTest::newRow("cut to 2047") << (QByteArray("[S]\nk=") + longValue.toUtf8() + '\n') << u"S"_s
                                 << u"k"_s << longValue.left(2047);
}

void TestIniFile::readValue()
{
    // A value is found by section and key whatever their case and blanks, and read as the profile
    // routines read it: after the first "=", trimmed, unquoted, at most 2047 characters.
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    testsupport::DataFolder folder;
    const QString path = folder.path(QStringLiteral("TextFile/a.ini"));
    QVERIFY(testsupport::writeFile(path, content));
    QCOMPARE(IniFile(path).readString(section, key, QStringLiteral("<default>")), expected);
}

void TestIniFile::sectionKeysInFileOrder()
{
    // Keys come in file order, each once, from the first section of that name; a missing file or
    // section lists nothing.
    testsupport::DataFolder folder;
    const QString path = folder.path(QStringLiteral("TextFile/a.ini"));
    IniFile file(path);
    QVERIFY(file.sectionKeys(QStringLiteral("S")).isEmpty());
    QVERIFY(testsupport::writeFile(
        path, "[S]\nzeta=1\n; note\nalpha=2\nZETA=3\nmid=4\n\n[T]\nother=5\n"));
    QCOMPARE(
        file.sectionKeys(QStringLiteral("s")), (QStringList { u"zeta"_s, u"alpha"_s, u"mid"_s }));
    QVERIFY(file.sectionKeys(QStringLiteral("U")).isEmpty());
}

void TestIniFile::write_data()
{
    QTest::addColumn<QByteArray>("before"); // "<none>": no file
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QByteArray>("after");

    auto set = [](const char* s, const char* k, const QString& v) {
        return Edit(
            [=](IniFile& f) { f.writeString(QString::fromUtf8(s), QString::fromUtf8(k), v); });
    };
    QTest::newRow("creates the file")
        << QByteArray("<none>") << set("S", "k", u"v"_s) << QByteArray("[S]\nk=v\n");
    QTest::newRow("replaces in place")
        << QByteArray("; keep me\n[S]\na=1\nk=old\nz=2\n") << set("s", "K", u"new"_s)
        << QByteArray("; keep me\n[S]\na=1\nK=new\nz=2\n");
    QTest::newRow("appends after the last entry")
        << QByteArray("[S]\na=1\n\n[T]\nb=2\n") << set("S", "c", u"3"_s)
        << QByteArray("[S]\na=1\nc=3\n\n[T]\nb=2\n");
    QTest::newRow("appends into an empty section")
        << QByteArray("[S]\n[T]\n") << set("S", "c", u"3"_s) << QByteArray("[S]\nc=3\n[T]\n");
    QTest::newRow("appends a section at the end")
        << QByteArray("[S]\na=1\n") << set("T", "b", u"2"_s) << QByteArray("[S]\na=1\n[T]\nb=2\n");
    QTest::newRow("appends a section after a last line without break")
        << QByteArray("[S]\na=1") << set("T", "b", u"2"_s) << QByteArray("[S]\na=1\n[T]\nb=2\n");
    QTest::newRow("keeps CRLF") << QByteArray("[S]\r\na=1\r\n") << set("S", "b", u"2"_s)
                                << QByteArray("[S]\r\na=1\r\nb=2\r\n");
    QTest::newRow("quotes a value that would lose blanks")
        << QByteArray("<none>") << set("S", "k", u" v "_s) << QByteArray("[S]\nk=\" v \"\n");
    QTest::newRow("deletes every line of a key")
        << QByteArray("[S]\na=1\nk=2\nK=3\nb=4\n")
        << Edit([](IniFile& f) { f.deleteKey(u"S"_s, u"k"_s); }) << QByteArray("[S]\na=1\nb=4\n");
    QTest::newRow("deleting a missing key changes nothing")
        << QByteArray("[S]\na=1\n") << Edit([](IniFile& f) { f.deleteKey(u"T"_s, u"a"_s); })
        << QByteArray("[S]\na=1\n");
    QTest::newRow("erases every section of a name")
        << QByteArray("[S]\na=1\n[T]\nb=2\n[s]\nc=3\n")
        << Edit([](IniFile& f) { f.eraseSection(u"S"_s); }) << QByteArray("[T]\nb=2\n");
    QTest::newRow("erasing a missing section creates no file")
        << QByteArray("<none>") << Edit([](IniFile& f) { f.eraseSection(u"S"_s); })
        << QByteArray("<none>");
}

void TestIniFile::write()
{
    // Writes change only the lines they concern and leave every other byte of the file as it was.
    QFETCH(QByteArray, before);
    QFETCH(Edit, edit);
    QFETCH(QByteArray, after);
    testsupport::DataFolder folder;
    const QString path = folder.path(QStringLiteral("TextFile/a.ini"));
    if (before != "<none>")
        QVERIFY(testsupport::writeFile(path, before));
    IniFile file(path);
    edit(file);
    QCOMPARE(QFile::exists(path) ? testsupport::readFile(path) : QByteArray("<none>"), after);
}

void TestIniFile::refusedWrites()
{
    // A refused write raises "Unable to write to <path>" and leaves the file as it was; deleting a
    // key fails silently.
    testsupport::DataFolder folder;
    const QString missingFolder = folder.path(QStringLiteral("NoSuchFolder/Config.ini"));
    try {
        IniFile(missingFolder).writeString(u"S"_s, u"k"_s, u"v"_s);
        QFAIL("no error raised for a missing folder");
    } catch (const IniWriteError& error) {
        QCOMPARE(QString::fromUtf8(error.what()), u"Unable to write to "_s + missingFolder);
    }
    QVERIFY(!QDir(folder.path(QStringLiteral("NoSuchFolder"))).exists());

    const QString readOnly = folder.path(QStringLiteral("TextFile/ro.ini"));
    QVERIFY(testsupport::writeFile(readOnly, "[S]\nk=v\n"));
    QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadUser));
    IniFile file(readOnly);
    QVERIFY_THROWS_EXCEPTION(IniWriteError, file.writeString(u"S"_s, u"k"_s, u"w"_s));
    QVERIFY_THROWS_EXCEPTION(IniWriteError, file.eraseSection(u"S"_s));
    QVERIFY(!file.deleteKey(u"S"_s, u"k"_s));
    QCOMPARE(testsupport::readFile(readOnly), QByteArray("[S]\nk=v\n"));
    QCOMPARE(file.readString(u"S"_s, u"k"_s, {}), u"v"_s);

    // Text that would break the line structure of the file is refused rather than written, a
    // line break with a message that says so.
    const QString path = folder.path(QStringLiteral("TextFile/a.ini"));
    IniFile plain(path);
    const QString lineBreak
        = u"Cannot store \"%1\" in "_s + path + u": a line of the file cannot hold a line break."_s;
    try {
        plain.writeString(u"S"_s, u"a\n[MLIST]\r\nx"_s, u"v"_s);
        QFAIL("no error raised for a line break");
    } catch (const IniWriteError& error) {
        QCOMPARE(QString::fromUtf8(error.what()), lineBreak.arg(u"a\u21B5[MLIST]\u21B5x"_s));
    }
    QVERIFY_THROWS_EXCEPTION(IniWriteError, plain.writeString(u"S"_s, u"k"_s, u"v\rw"_s));
    QVERIFY_THROWS_EXCEPTION(IniWriteError, plain.writeString(u"S"_s, u"[k"_s, u"v]"_s));
    QVERIFY(!QFile::exists(path));
}

void TestIniFile::outsideEditShowsAtNextRead()
{
    // An edit made by another program shows at the next read, also when it keeps the file's size.
    testsupport::DataFolder folder;
    const QString path = folder.path(QStringLiteral("TextFile/a.ini"));
    IniFile file(path);
    file.writeString(u"S"_s, u"k"_s, u"1"_s);
    QCOMPARE(file.readString(u"S"_s, u"k"_s, {}), u"1"_s);
    QVERIFY(testsupport::writeFile(path, "[S]\nk=2\n"));
    QCOMPARE(file.readString(u"S"_s, u"k"_s, {}), u"2"_s);
    QFile::remove(path);
    QCOMPARE(file.readString(u"S"_s, u"k"_s, u"gone"_s), u"gone"_s);
    file.writeString(u"S"_s, u"j"_s, u"3"_s);
    QCOMPARE(testsupport::readFile(path), QByteArray("[S]\nj=3\n"));
}

void TestIniFile::encodingRoundTrip_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("bom");
    QTest::addColumn<QString>("encoding");

    QTest::newRow("new file: UTF-8 without BOM") << QByteArray() << QByteArray() << u"UTF-8"_s;
    QTest::newRow("UTF-8 with BOM")
        << QByteArray("\xEF\xBB\xBF[MLIST]\n") << QByteArray("\xEF\xBB\xBF") << u"UTF-8"_s;
    QStringEncoder toUtf16(QStringEncoder::Utf16LE);
    QTest::newRow("UTF-16LE with BOM")
        << (QByteArray("\xFF\xFE") + QByteArray(toUtf16(u"[MLIST]\r\n"_s)))
        << QByteArray("\xFF\xFE") << u"UTF-16LE"_s;
}

void TestIniFile::encodingRoundTrip()
{
    // Chinese playlist names and paths survive a write and a read, and a file keeps its encoding.
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, bom);
    QFETCH(QString, encoding);
    testsupport::DataFolder folder;
    const QString path = folder.path(QStringLiteral("TextFile/MusicList.ini"));
    if (!before.isEmpty())
        QVERIFY(testsupport::writeFile(path, before));
    const QString name = u"我的 歌单"_s;
    const QString song = u"/home/用户/音乐/歌曲 测试.mp3"_s;
    {
        IniFile file(path);
        file.writeString(u"MLIST"_s, name, name);
        file.writeString(name, u"歌曲 测试.mp3"_s, song);
    }
    const QByteArray bytes = testsupport::readFile(path);
    QVERIFY(bytes.startsWith(bom));
    if (bom.isEmpty())
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QStringDecoder decode(encoding.toLatin1().constData());
    const QString text = decode(bytes.mid(bom.size()));
    QVERIFY(!decode.hasError());
    QVERIFY(text.contains(u"[我的 歌单]"_s));

    IniFile again(path);
    QCOMPARE(again.sectionKeys(u"MLIST"_s), QStringList { name });
    QCOMPARE(again.readString(name, u"歌曲 测试.MP3"_s, {}), song);
}

void TestIniFile::killedWriterLeavesWholeFile()
{
    // A writer killed at any moment leaves a file that parses and holds every write that had
    // returned.
    testsupport::DataFolder folder;
    const QString path = folder.path(QStringLiteral("TextFile/killed.ini"));
    // Enough entries that a write takes a while, so kills land inside writes too.
    {
        IniFile file(path);
        for (int i = 0; i < 300; ++i)
            file.writeString(u"Padding"_s, QStringLiteral("p%1").arg(i), QString(80, u'x'));
    }
    int next = 0;
    QList<int> confirmed;
    const QRegularExpression wellFormed(
        QStringLiteral(R"(^(\[(S[0-2]|Padding)\]|k\d+=value \d+|p\d+=x{80})$)"));
    for (int round = 0; round < 25; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(INIWRITER_PATH), { path, QString::number(next) });
        QVERIFY(writer.waitForStarted());
        QTest::qWait(20 + QRandomGenerator::global()->bounded(60));
        writer.kill();
        QVERIFY(writer.waitForFinished());
        const QList<QByteArray> done = writer.readAllStandardOutput().split('\n');
        for (const QByteArray& line : done) {
            if (!line.isEmpty())
                confirmed.append(line.toInt());
        }

        const QByteArray bytes = testsupport::readFile(path);
        for (const QByteArray& line : bytes.split('\n')) {
            if (!line.isEmpty())
                QVERIFY2(wellFormed.match(QString::fromUtf8(line)).hasMatch(), line.constData());
        }
        QVERIFY(bytes.endsWith('\n'));
        IniFile file(path);
        for (const int i : std::as_const(confirmed)) {
            QCOMPARE(
                file.readString(QStringLiteral("S%1").arg(i % 3), QStringLiteral("k%1").arg(i), {}),
                QStringLiteral("value %1").arg(i));
        }
        // The write after the last printed one may or may not have landed.
        next = (confirmed.isEmpty() ? next : confirmed.last()) + 2;
    }
    QVERIFY2(confirmed.size() > 25, "the writer hardly completed a write");

    // The temporary files of writers killed during a rewrite go at the next rewrite.
    IniFile(path).writeString(u"Padding"_s, u"p0"_s, u"again"_s);
    QCOMPARE(QDir(folder.path(u"TextFile"_s)).entryList({ u"killed.ini.~*"_s }), QStringList());
}

void TestIniFile::writesReadBackAfterRestart_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");

    const QString odd = u"reliability/MusicList-utf16-odd-length.ini"_s;
    const QString bomKey = u"reliability/MusicList-key-starting-with-bom.ini"_s;
    const QString bom(QChar(0xFEFF));
    // A stray byte at the end of a UTF-16 file must not shift what is written after it.
    QTest::newRow("odd UTF-16: new playlist") << odd << u"New"_s << u"b.mp3"_s;
    QTest::newRow("odd UTF-16: existing playlist") << odd << u"Default"_s << u"b.mp3"_s;
    QTest::newRow("odd UTF-16: key led by U+FEFF") << odd << u"Default"_s << bom + u"c.mp3"_s;
    // Only the first bytes of a file are a byte-order mark; one leading a later line is text.
    QTest::newRow("U+FEFF key: last section") << bomKey << u"a]b"_s << bom + u"k"_s;
    QTest::newRow("U+FEFF key: middle section") << bomKey << u"spaced\x1a"_s << bom + u"k"_s;
    QTest::newRow("U+FEFF key: new section") << bomKey << bom + u"new"_s << bom + u"k"_s;
}

void TestIniFile::writesReadBackAfterRestart()
{
    // A write that reported success, and every entry that was there, read back from a fresh parse.
    QFETCH(QString, fixture);
    QFETCH(QString, section);
    QFETCH(QString, key);
    testsupport::DataFolder folder;
    const QString path = folder.path(QStringLiteral("TextFile/MusicList.ini"));
    QVERIFY(testsupport::writeFile(path, testsupport::readFile(testsupport::fixturePath(fixture))));
    QVERIFY(QFile::exists(path));
    const auto before = IniFile(path).readSection(u"MLIST"_s);
    const auto sectionBefore = IniFile(path).readSection(section);
    const QString value = u"/music/"_s + key;
    {
        IniFile file(path);
        file.writeString(section, key, value);
        file.writeString(u"MLIST"_s, section, section);
    }

    IniFile again(path);
    QCOMPARE(again.readString(section, key, u"<lost>"_s), value);
    QCOMPARE(again.readString(u"MLIST"_s, section, u"<lost>"_s), section);
    for (const auto& [k, v] : before)
        QCOMPARE(again.readString(u"MLIST"_s, k, u"<lost>"_s), v);
    for (const auto& [k, v] : sectionBefore)
        QCOMPARE(again.readString(section, k, u"<lost>"_s), v);
    QCOMPARE(again.sectionKeys(section).count(key), 1);
}

void TestIniFile::staleTemporaryFilesRemoved()
{
    // A rewrite removes the temporary files that processes no longer running left beside the file,
    // and nothing else.
    testsupport::DataFolder folder;
    const QString path = folder.path(QStringLiteral("TextFile/a.ini"));
    QVERIFY(testsupport::writeFile(path, "[S]\nk=1\n"));
    QProcess ended;
    ended.start(u"true"_s, {});
    QVERIFY(ended.waitForStarted());
    const QString deadPid = QString::number(ended.processId());
    QVERIFY(ended.waitForFinished());
    const QStringList kept { u"a.ini.~1"_s, u"a.ini.~old"_s, u"b.ini.~"_s + deadPid };
    for (const QString& name : kept + QStringList { u"a.ini.~"_s + deadPid })
        QVERIFY(testsupport::writeFile(folder.path(u"TextFile/"_s + name), "x"));

    IniFile(path).writeString(u"S"_s, u"k"_s, u"2"_s);
    QStringList left = QDir(folder.path(u"TextFile"_s)).entryList(QDir::Files, QDir::Name);
    left.removeOne(u"a.ini"_s);
    QCOMPARE(left, kept);
}

void TestIniFile::readOnlyFolderRefusesEveryWrite_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::newRow("append at the end") << u"T"_s << u"new"_s;
    QTest::newRow("new section") << u"U"_s << u"new"_s;
    QTest::newRow("rewrite") << u"S"_s << u"k"_s;
}

void TestIniFile::readOnlyFolderRefusesEveryWrite()
{
    // In a folder that cannot be written, a writable file refuses appends as it refuses rewrites,
    // so no write is half done.
    testsupport::DataFolder folder;
    const QString textFolder = folder.path(u"TextFile"_s);
    const QString path = textFolder + u"/a.ini"_s;
    QVERIFY(testsupport::writeFile(path, "[S]\nk=1\n[T]\nt=1\n"));
    if (!setImmutable(textFolder, true))
        QSKIP("chattr +i is not available here");
    const auto restore = qScopeGuard([&] { setImmutable(textFolder, false); });
    QFETCH(QString, section);
    QFETCH(QString, key);
    IniFile file(path);
    QVERIFY_THROWS_EXCEPTION(IniWriteError, file.writeString(section, key, u"2"_s));
    QCOMPARE(testsupport::readFile(path), QByteArray("[S]\nk=1\n[T]\nt=1\n"));
    QCOMPARE(file.readString(section, key, u"<none>"_s), key == u"k"_s ? u"1"_s : u"<none>"_s);
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
