/*
 * Checks the caption tables that name the main window's menu items and the options dialog's
 * controls against language files. The tests cover the tables' shape, whether the shipped files
 * give every item a text, which text each item takes from a written file, and what is left when
 * there is no file. captionsByName merges the captions of both windows into one map keyed by
 * object name, and every test reads that map. Each test gets its own testsupport::DataFolder,
 * where language files are installed or written before LanguageTexts reads them.
 */
#include "i18n/captions.h"
#include "platform/inifile.h"
#include "testsupport.h"

#include <QHash>
#include <QSet>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The colour labels end in this arrow with a blank on each side, and the tests compare it exactly,
// so a colour key that is missing leaves only this text.
const QString kArrow = u" \u2192 "_s;

// Both windows' captions of a table by object name (no name occurs twice in a table).
QHash<QString, QString> captionsByName(
    const CaptionTable& table, const LanguageTexts& texts, quint8 code)
{
    QHash<QString, QString> byName;
    // captionTexts is asked once for each window and the results are merged, so a dialog-table
    // item that belongs to the main window (MenuItem2 in captionFromFile) can still be looked up
    // here.
    for (CaptionWindow window : { CaptionWindow::Own, CaptionWindow::MainWindow }) {
        for (const auto& [name, caption] : captionTexts(table, texts, code, window))
            byName.insert(name, caption);
    }
    return byName;
}

} // namespace

class TestCaptions : public QObject {
    Q_OBJECT

private slots:
    void tablesCaptionTheirItems();
    void shippedFilesCaptionEverything_data();
    void shippedFilesCaptionEverything();
    void captionFromFile_data();
    void captionFromFile();
    void missingFileEmptiesCaptions_data();
    void missingFileEmptiesCaptions();
};

void TestCaptions::tablesCaptionTheirItems()
{
    // The main window's table captions 36 distinct menu items, the dialog's 9 controls of which the
    // two playlist-list items belong to the main window, and the repeat-all key keeps its blank.
    const CaptionTable& form = mainWindowCaptionTable();
    // There are 30 rows but 36 names, because a row can name more than one item; the repeat-all
    // row, for example, names REPLAYALL and REPLAYALL2.
    QCOMPARE(form.size(), 30);
    QSet<QString> names;
    for (const CaptionRow& row : form) {
        QCOMPARE(row.window, CaptionWindow::Own);
        for (const QString& name : row.objectNames) {
            // A duplicate fails the test and prints the name that repeats.
            QVERIFY2(!names.contains(name), qPrintable(name));
            names.insert(name);
        }
    }
    QCOMPARE(names.size(), 36);
    const auto repeatAll = std::find_if(form.begin(), form.end(),
        [](const CaptionRow& row) { return row.objectNames.contains(u"REPLAYALL2"_s); });
    QVERIFY(repeatAll != form.end());
    // The key keeps its trailing blank, yet a file that writes REPLAYALL=x still captions both
    // items (see captionFromFile), so the lookup must trim keys.
    QCOMPARE(repeatAll->keys, QStringList { u"REPLAYALL "_s });
    QCOMPARE(repeatAll->objectNames, (QStringList { u"REPLAYALL"_s, u"REPLAYALL2"_s }));

    const CaptionTable& dialog = optionsDialogCaptionTable();
    QCOMPARE(dialog.size(), 9);
    QSet<QString> dialogNames;
    QStringList mainWindowNames;
    for (const CaptionRow& row : dialog) {
        for (const QString& name : row.objectNames)
            dialogNames.insert(name);
        if (row.window == CaptionWindow::MainWindow)
            mainWindowNames += row.objectNames;
    }
    // The nine rows give nine distinct names.
    QCOMPARE(dialogNames.size(), 9);
    QCOMPARE(mainWindowNames, (QStringList { u"MenuItem1"_s, u"MenuItem2"_s }));
}

void TestCaptions::shippedFilesCaptionEverything_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("Chinese") << int(kChinese);
    QTest::newRow("English") << int(kEnglish);
}

void TestCaptions::shippedFilesCaptionEverything()
{
    // Each shipped language file holds every key the two tables read, so no caption comes out
    // empty or as a bare separator or arrow.
    QFETCH(int, code);
    testsupport::DataFolder folder;
    folder.installLanguageFiles();
    const LanguageTexts texts(folder.root());

    QSet<QString> present;
    // Keys are trimmed and lower-cased on both sides, because a lookup ignores blanks and case.
    for (const QString& key : IniFile(texts.languageFile(quint8(code))).sectionKeys(u"Language"_s))
        present.insert(key.trimmed().toLower());
    QStringList missing;
    for (const CaptionTable* table : { &mainWindowCaptionTable(), &optionsDialogCaptionTable() }) {
        for (const CaptionRow& row : *table) {
            for (const QString& key : row.keys) {
                if (!present.contains(key.trimmed().toLower()))
                    missing << key;
            }
        }
    }
    // Comparing the list, not just checking for it, makes a failure print every missing key.
    QCOMPARE(missing, QStringList());

    for (const CaptionTable* table : { &mainWindowCaptionTable(), &optionsDialogCaptionTable() }) {
        const QHash<QString, QString> captions = captionsByName(*table, texts, quint8(code));
        for (auto it = captions.begin(); it != captions.end(); ++it) {
            QString bare = it.value();
            // The show/hide "/" and the arrow are stripped first, so a caption made only of them
            // counts as empty; when both keys are missing, "/" becomes "" and the check fails.
            bare.remove(u'/').remove(u'\u2192');
            QVERIFY2(!bare.trimmed().isEmpty(), qPrintable(it.key()));
        }
    }
}

void TestCaptions::captionFromFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // This file holds only SHOW and HIDE, so every item other than show/hide finds no key.
    const QByteArray both = "[Language]\nSHOW=Show\nHIDE=Hide\n";
    QTest::newRow("key with blank, list item")
        << QByteArray("[Language]\nREPLAYALL=x\n") << false << u"REPLAYALL"_s << u"x"_s;
    QTest::newRow("key with blank, tray item")
        << QByteArray("[Language]\nREPLAYALL=x\n") << false << u"REPLAYALL2"_s << u"x"_s;
    QTest::newRow("show and hide") << both << false << u"HideOrShow1"_s << u"Show/Hide"_s;
    // When one half is missing it reads as empty and the separator stays: "Show" + "/" + "" gives
    // "Show/".
    QTest::newRow("show only") << QByteArray("[Language]\nSHOW=Show\n") << false << u"HideOrShow1"_s
                               << u"Show/"_s;
    QTest::newRow("hide only") << QByteArray("[Language]\nHIDE=Hide\n") << false << u"HideOrShow1"_s
                               << u"/Hide"_s;
    // A key written in lower case with blanks around it and around "=" still matches, and the
    // value is trimmed to "Add".
    QTest::newRow("one key, two menus")
        << QByteArray("[Language]\n  addfile = Add\n") << false << u"AddFile2"_s << u"Add"_s;
    // An item whose key is absent gets a null QString, not the key's name.
    QTest::newRow("missing key empties its items") << both << false << u"AddFile"_s << QString();
    QTest::newRow("submenu item") << QByteArray("[Language]\nAMFILE=Add...\n") << false
                                  << u"AddMFile1"_s << u"Add..."_s;

    // Quoted values lose their quotes but keep the blanks inside them, as the "  OK" and "Types ↓
    // " rows expect.
    const QByteArray dialogFile = "[Language]\nBackground_COLOR=Background\nBorder_Color=Border\n"
                                  "LG=Language\nAssociation=\"Types \xE2\x86\x93 \"\n"
                                  "Select_background_color=Selection\nOK=\"  OK\"\nCLEAR=Wipe\n";
    QTest::newRow("colour label gets the arrow")
        << dialogFile << true << u"ColorLab"_s << u"Background"_s + kArrow;
    QTest::newRow("border label gets the arrow")
        << dialogFile << true << u"ColorFix"_s << u"Border"_s + kArrow;
    QTest::newRow("language label as written")
        << dialogFile << true << u"LANLEB"_s << u"Language"_s;
    QTest::newRow("association label as written")
        << dialogFile << true << u"AssociationLeb"_s << u"Types \u2193 "_s;
    QTest::newRow("selection label as written")
        << dialogFile << true << u"Item_SelectColor"_s << u"Selection"_s;
    QTest::newRow("quoted blanks kept") << dialogFile << true << u"OkBtn"_s << u"  OK"_s;
    // MenuItem2 sits in the dialog table but belongs to the main window, and it takes the CLEAR
    // text.
    QTest::newRow("playlist-list item from the dialog")
        << dialogFile << true << u"MenuItem2"_s << u"Wipe"_s;
    // With only LG present, the colour label's own text is empty and just the arrow remains.
    QTest::newRow("missing arrow key leaves the arrow")
        << QByteArray("[Language]\nLG=Language\n") << true << u"ColorLab"_s << kArrow;
}

void TestCaptions::captionFromFile()
{
    // Each item gets its key's text from the file, whatever the key's case and blanks; the
    // show/hide item joins two texts with "/" and only the two colour labels add an arrow.
    QFETCH(QByteArray, file);
    QFETCH(bool, dialog);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    testsupport::DataFolder folder;
    // Only the English file is written, because every row reads with kEnglish.
    QVERIFY(testsupport::writeFile(folder.path(u"Language/Lurimo_EN.txt"_s), file));
    const LanguageTexts texts(folder.root());
    const QHash<QString, QString> captions = captionsByName(
        dialog ? optionsDialogCaptionTable() : mainWindowCaptionTable(), texts, kEnglish);
    QVERIFY(captions.contains(name));
    QCOMPARE(captions.value(name), expected);
}

void TestCaptions::missingFileEmptiesCaptions_data()
{
    QTest::addColumn<bool>("installFiles");
    QTest::addColumn<int>("code");
    QTest::newRow("no Chinese file") << false << int(kChinese);
    QTest::newRow("no English file") << false << int(kEnglish);
    // Here the shipped files are installed, but code 2 has no file of its own, so the captions are
    // still empty.
    QTest::newRow("code without a file") << true << 2;
}

void TestCaptions::missingFileEmptiesCaptions()
{
    // Without a file every caption is empty, except that the show/hide item keeps its "/" and the
    // colour labels their arrow.
    QFETCH(bool, installFiles);
    QFETCH(int, code);
    testsupport::DataFolder folder;
    if (installFiles)
        folder.installLanguageFiles();
    const LanguageTexts texts(folder.root());

    const QHash<QString, QString> form
        = captionsByName(mainWindowCaptionTable(), texts, quint8(code));
    // Missing texts do not drop items: all 36 names from tablesCaptionTheirItems are still listed,
    // each with an empty caption.
    QCOMPARE(form.size(), 36);
    for (auto it = form.begin(); it != form.end(); ++it)
        QCOMPARE(it.value(), it.key() == u"HideOrShow1"_s ? u"/"_s : QString());

    const QHash<QString, QString> dialog
        = captionsByName(optionsDialogCaptionTable(), texts, quint8(code));
    QCOMPARE(dialog.size(), 9);
    for (auto it = dialog.begin(); it != dialog.end(); ++it) {
        // Only these two labels keep their arrow when the file is missing.
        const bool arrow = it.key() == u"ColorLab"_s || it.key() == u"ColorFix"_s;
        QCOMPARE(it.value(), arrow ? kArrow : QString());
    }
}

QTEST_GUILESS_MAIN(TestCaptions)
#include "tst_captions.moc"
