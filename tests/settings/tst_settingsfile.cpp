#include "settings/settingsfile.h"
#include "testsupport.h"

#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace SettingsKeys;

class TestSettingsFile : public QObject {
    Q_OBJECT

private slots:
    void readInteger_data();
    void readInteger();
    void missingFileGivesEveryDefault();
    void writesReachTheFileAtOnce();
    void colourBlackReadsAsNotSet();
    void refusedWriteNamesTheFile();
};

void TestSettingsFile::readInteger_data()
{
    QTest::addColumn<QString>("stored"); // "<none>": no entry
    QTest::addColumn<int>("expected"); // with the default 10
    QTest::addColumn<bool>("asBool"); // with the default false

    QTest::newRow("decimal") << u"15"_s << 15 << true;
    QTest::newRow("negative") << u"-3"_s << -3 << true;
    QTest::newRow("zero") << u"0"_s << 0 << false;
    QTest::newRow("dollar hex") << u"$FF"_s << 255 << true;
    QTest::newRow("0x hex") << u"0xFF"_s << 255 << true;
    QTest::newRow("0X hex") << u"0X10"_s << 16 << true;
    QTest::newRow("32-bit hex wraps") << u"$FFFFFFFF"_s << -1 << true;
    QTest::newRow("bare 0x") << u"0x"_s << 10 << false;
    QTest::newRow("not a number") << u"abc"_s << 10 << false;
    QTest::newRow("trailing text") << u"12a"_s << 10 << false;
    QTest::newRow("empty") << QString() << 10 << false;
    QTest::newRow("missing") << u"<none>"_s << 10 << false;
    QTest::newRow("too large") << u"99999999999"_s << 10 << false;
    QTest::newRow("boolean 2 is true") << u"2"_s << 2 << true;
}

void TestSettingsFile::readInteger()
{
    // Integers are decimal or "$", "0x", "0X" hexadecimal, and anything else gives the default; a
    // boolean is an integer compared with 0.
    QFETCH(QString, stored);
    QFETCH(int, expected);
    QFETCH(bool, asBool);
    testsupport::DataFolder folder;
    SettingsFile settings(SettingsFile::pathIn(folder.root()));
    if (stored != u"<none>"_s)
        settings.WriteString(u"Lurimo"_s, u"E1"_s, stored);
    QCOMPARE(settings.ReadInteger(kE1), expected);
    QCOMPARE(settings.ReadInteger(u"lurimo"_s, u"e1"_s, 10), expected);
    QCOMPARE(settings.ReadBool(u"Lurimo"_s, u"E1"_s, false), asBool);
}

void TestSettingsFile::missingFileGivesEveryDefault()
{
    // Without a settings file every key reads as its default, and reading creates nothing.
    testsupport::DataFolder folder;
    const SettingsFile settings(SettingsFile::pathIn(folder.root()));
    QCOMPARE(settings.ReadString(kListName), QString());
    QCOMPARE(settings.ReadInteger(kVisualyzation), 0);
    QCOMPARE(settings.ReadInteger(kDrawMode), 0);
    QCOMPARE(settings.ReadBool(kBEqualizer), false);
    for (const IntegerKey& level : { kE1, kE2, kE3 })
        QCOMPARE(settings.ReadInteger(level), 10);
    QCOMPARE(settings.ReadInteger(kLanguage), 0);
    for (const ColourKey& colour :
        { kBaclColor, kPenColor, kPeackColor, kColor, kFrameColor, kItemSelectColor })
        QCOMPARE(settings.ReadColour(colour), 0);
    QVERIFY(!QFile::exists(settings.path()));
}

void TestSettingsFile::writesReachTheFileAtOnce()
{
    // Each write is in the file when it returns, in the forms other readers of the file expect, and
    // a Chinese playlist name survives.
    testsupport::DataFolder folder;
    SettingsFile settings(SettingsFile::pathIn(folder.root()));
    settings.WriteString(kListName, u"我的 歌单"_s);
    settings.WriteInteger(kVisualyzation, 2);
    settings.WriteBool(kBEqualizer, true);
    settings.WriteColour(kPenColor, 16711680);
    settings.WriteInteger(kE1, -4);

    QFile file(settings.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()),
        u"[Lurimo]\nList_Name=我的 歌单\nVisualyzation=2\nB_Equalizer=1\nPen_color=16711680\nE1=-4\n"_s);

    const SettingsFile again(settings.path());
    QCOMPARE(again.ReadString(kListName), u"我的 歌单"_s);
    QCOMPARE(again.ReadBool(kBEqualizer), true);
    QCOMPARE(again.ReadColour(kPenColor), 16711680);
}

void TestSettingsFile::colourBlackReadsAsNotSet()
{
    // Pure black is stored as 0, which every reader takes as "not set".
    testsupport::DataFolder folder;
    SettingsFile settings(SettingsFile::pathIn(folder.root()));
    settings.WriteColour(kPenColor, 0);
    QCOMPARE(settings.ReadString(u"Lurimo"_s, u"Pen_color"_s, u"missing"_s), u"0"_s);
    QCOMPARE(settings.ReadColour(kPenColor), 0);
}

void TestSettingsFile::refusedWriteNamesTheFile()
{
    // Without the TextFile folder a write is refused with the file's full path, and the folder is
    // not made.
    testsupport::DataFolder folder;
    QVERIFY(QDir(folder.path(u"TextFile"_s)).removeRecursively());
    SettingsFile settings(SettingsFile::pathIn(folder.root()));
    try {
        settings.WriteBool(kBEqualizer, true);
        QFAIL("the write was not refused");
    } catch (const IniWriteError& error) {
        QCOMPARE(QString::fromUtf8(error.what()),
            u"Unable to write to "_s + folder.root() + u"TextFile/Config.ini"_s);
    }
    QVERIFY(!QDir(folder.path(u"TextFile"_s)).exists());
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
