#include "i18n/languagetexts.h"
#include "testsupport.h"

#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Every key the program looks up, with the built-in Chinese caption where the forms have one.
const QList<std::pair<QString, QString>> kKeys {
    { u"PLAY"_s, u"播放"_s },
    { u"DELETE"_s, u"删除"_s },
    { u"CLEAR"_s, u"清空"_s },
    { u"REPLAYONE"_s, u"单曲循环"_s },
    { u"REPLAYALL "_s, u"全部循环"_s },
    { u"RandompLay"_s, u"随机播放"_s },
    { u"EQUALIZE"_s, u"均衡器"_s },
    { u"EXIT"_s, u"退出"_s },
    { u"ABOUT"_s, u"关于..."_s },
    { u"SHOW"_s, u"显示"_s },
    { u"HIDE"_s, u"隐藏"_s },
    { u"OPTIONS"_s, QString() },
    { u"NEWLIST"_s, u"新建列表"_s },
    { u"ADDFILE"_s, u"添加音乐"_s },
    { u"ADDFOLDER"_s, u"文件夹导入"_s },
    { u"VISUALYZATION"_s, u"视觉"_s },
    { u"CIRCLE"_s, u" 圆"_s },
    { u"OSCILLOSCOPE"_s, u"示波器"_s },
    { u"SPECTRUM"_s, u"光谱"_s },
    { u"DRAWMODE"_s, u"绘图模式"_s },
    { u"LINE"_s, u"线"_s },
    { u"SOLID"_s, u"固体"_s },
    { u"PIXEL"_s, u"像素"_s },
    { u"BACLCOLOR"_s, u"背景色"_s },
    { u"PENCOLOR"_s, u"画刷色"_s },
    { u"Peackcolor"_s, u"顶峰色"_s },
    { u"Background_Image"_s, u"背景图片"_s },
    { u"AMFILE"_s, u"添加..."_s },
    { u"ShowallMusic"_s, u"显示所有音乐"_s },
    { u"Background_COLOR"_s, u"背景色"_s },
    { u"Border_Color"_s, u"边框色"_s },
    { u"LG"_s, u"语言 → "_s },
    { u"Association"_s, u"关联 ↓ "_s },
    { u"OK"_s, u"  确定"_s },
    { u"Select_background_color"_s, u"选择背景色 → "_s },
    { u"VCLUME"_s, QString() },
    { u"CAP1"_s, QString() },
    { u"MSG1"_s, QString() },
    { u"MSG2"_s, QString() },
    { u"MSG3"_s, QString() },
    { u"MSG4"_s, QString() },
    { u"SD"_s, QString() },
};

} // namespace

class TestLanguageTexts : public QObject {
    Q_OBJECT

private slots:
    void lookupRules_data();
    void lookupRules();
    void editedFileTakesEffectAtOnce();
    void shippedFilesAreComplete();
    void fixedTexts_data();
    void fixedTexts();
    void aboutText();
};

void TestLanguageTexts::lookupRules_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Chinese file") << 0 << u"SD"_s << u"选择文件夹"_s;
    QTest::newRow("English file") << 1 << u"SD"_s << u"Pick a folder"_s;
    QTest::newRow("other letter case") << 1 << u"vclume"_s << u"Volume"_s;
    QTest::newRow("trailing blank in the key") << 1 << u"REPLAYALL "_s << u"Repeat all"_s;
    QTest::newRow("blanks around the text dropped") << 1 << u"CAP1"_s << u"New list"_s;
    QTest::newRow("quotes keep blanks") << 1 << u"LG"_s << u"Language → "_s;
    QTest::newRow("other section ignored") << 1 << u"MSG1"_s << QString();
    QTest::newRow("missing key") << 1 << u"MSG2"_s << QString();
    QTest::newRow("unknown code") << 2 << u"SD"_s << QString();
    QTest::newRow("code 255") << 255 << u"SD"_s << QString();
}

void TestLanguageTexts::lookupRules()
{
    // A text is found by key in section "Language" of the current code's file, whatever the letter
    // case and blanks of the key; its blanks are dropped unless it is quoted.
    QFETCH(int, code);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    testsupport::DataFolder folder;
    QVERIFY(testsupport::writeFile(
        folder.path(u"Language/Lurimo_CN.txt"_s), "\xEF\xBB\xBF[Language]\nSD=选择文件夹\n"));
    QVERIFY(testsupport::writeFile(folder.path(u"Language/Lurimo_EN.txt"_s),
        "[ language ]\r\n SD = Pick a folder\r\nVCLUME=Volume\r\n  REPLAYALL=Repeat all\r\n"
        "CAP1 =   New list   \r\nLG=\"Language → \"\r\n[Other]\r\nMSG1=elsewhere\r\n"));
    const LanguageTexts texts(folder.root());
    QCOMPARE(texts.ReadLagText(quint8(code), key), expected);
}

void TestLanguageTexts::editedFileTakesEffectAtOnce()
{
    // The file is read at every lookup: an edit shows at the next one, and a missing file reads as
    // empty.
    testsupport::DataFolder folder;
    LanguageTexts texts(folder.root());
    texts.LagCode = kEnglish;
    QCOMPARE(texts.text(u"OPTIONS"_s), QString());
    const QString path = folder.path(u"Language/Lurimo_EN.txt"_s);
    QVERIFY(testsupport::writeFile(path, "[Language]\nOPTIONS=Options\n"));
    QCOMPARE(texts.text(u"OPTIONS"_s), u"Options"_s);
    QVERIFY(testsupport::writeFile(path, "[Language]\nOPTIONS=Settings\n"));
    QCOMPARE(texts.text(u"OPTIONS"_s), u"Settings"_s);
}

void TestLanguageTexts::shippedFilesAreComplete()
{
    // Both shipped files hold every key the program looks up; the Chinese one repeats the forms'
    // own captions, so switching back to Chinese keeps the interface as designed.
    testsupport::DataFolder folder;
    folder.installLanguageFiles();
    const LanguageTexts texts(folder.root());
    for (const auto& [key, builtIn] : kKeys) {
        QVERIFY2(!texts.ReadLagText(kEnglish, key).trimmed().isEmpty(), qPrintable(key));
        const QString chinese = texts.ReadLagText(kChinese, key);
        QVERIFY2(!chinese.trimmed().isEmpty(), qPrintable(key));
        if (!builtIn.isEmpty())
            QCOMPARE(chinese, builtIn);
    }
    QVERIFY(QFile(texts.languageFile(kChinese)).open(QIODevice::ReadOnly));
}

void TestLanguageTexts::fixedTexts_data()
{
    QTest::addColumn<FixedText>("which");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");
    QTest::newRow("options") << FixedText::OptionsTitle << u"选项"_s << u"Options"_s;
    QTest::newRow("list name") << FixedText::ListNameTitle << u"列表名称 \u2193 "_s
                               << u"List Name \u2193 "_s;
    QTest::newRow("removed") << FixedText::RemovedPrefix << u"已删除 \u2192 "_s
                             << u"Remove completed \u2192 "_s;
    QTest::newRow("completed") << FixedText::Completed << u"完毕"_s << u"completed"_s;
    QTest::newRow("size") << FixedText::SizePrefix << u"大小: "_s << u"Szie: "_s;
    QTest::newRow("time") << FixedText::TimeSeparator << u"   -   时间: "_s << u"   -    Time: "_s;
}

void TestLanguageTexts::fixedTexts()
{
    // The fixed pairs follow the code and are empty for any other code.
    QFETCH(FixedText, which);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    QCOMPARE(fixedText(which, kChinese), chinese);
    QCOMPARE(fixedText(which, kEnglish), english);
    QCOMPARE(fixedText(which, 2), QString());
}

void TestLanguageTexts::aboutText()
{
    // The about box has its title and nine "label:  value" lines in the code's language, and none
    // for another code.
    const auto chinese = ::aboutText(kChinese);
    const auto english = ::aboutText(kEnglish);
    QVERIFY(chinese && english);
    QCOMPARE(chinese->title, u"关于..."_s);
    QCOMPARE(english->title, u"About..."_s);
    const QStringList lines = english->text.split(u'\n');
    QCOMPARE(lines.size(), 9);
    QCOMPARE(lines[0], u"Software:  Lurimo"_s);
    QCOMPARE(lines[1], u"Version:  1.0.017"_s);
    QVERIFY(lines[4].startsWith(u"Blog: "_s) && !lines[4].startsWith(u"Blog:  "_s));
    QCOMPARE(chinese->text.split(u'\n')[0], u"软件:  Lurimo"_s);
    QVERIFY(!::aboutText(2));
}

QTEST_GUILESS_MAIN(TestLanguageTexts)
#include "tst_languagetexts.moc"
