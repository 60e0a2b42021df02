#include "library/filerows.h"
#include "testsupport.h"

#include <QFile>
#include <QLocale>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestFileRows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void sizeText_data();
    void sizeText();
    void sizeTextUsesTheLocalesDecimalSeparator();
    void fileSizeOf();
};

void TestFileRows::sizeText_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << quint64(0) << QString();
    QTest::newRow("one byte") << quint64(1) << u"1   Byte(s)"_s;
    QTest::newRow("below a KB") << quint64(1023) << u"1023   Byte(s)"_s;
    QTest::newRow("one KB") << quint64(1024) << u"1.00   KB"_s;
    QTest::newRow("KB rounded") << quint64(1536) << u"1.50   KB"_s;
    QTest::newRow("unit by count") << quint64(1048575) << u"1024.00   KB"_s;
    QTest::newRow("MB") << quint64(5242880) << u"5.00   MB"_s;
    QTest::newRow("GB") << quint64(1610612736) << u"1.50   GB"_s;
    QTest::newRow("4 GiB") << (quint64(1) << 32) << u"4.00   GB"_s;
    QTest::newRow("terabyte in GB") << (quint64(1) << 40) << u"1024.00   GB"_s;
}

void TestFileRows::sizeText()
{
    // The first unit that the count reaches, two decimals, three blanks before the unit.
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(SizeText(bytes), text);
}

void TestFileRows::sizeTextUsesTheLocalesDecimalSeparator()
{
    // A German desktop writes a decimal comma, and never a group separator.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(SizeText(1536), u"1,50   KB"_s);
    QCOMPARE(SizeText(1048575), u"1024,00   KB"_s);
    QLocale::setDefault(QLocale::c());
}

void TestFileRows::fileSizeOf()
{
    // Sizes come from the file system: 64 bits, so a sparse file of 4 GiB + 1 has its real size;
    // a missing file or a folder gives 0.
    testsupport::DataFolder folder;
    const QString small = folder.path(u"small.mp3"_s);
    const QString large = folder.path(u"large.wav"_s);
    QVERIFY(testsupport::writeFile(small, "12345"));
    QFile sparse(large);
    QVERIFY(sparse.open(QIODevice::WriteOnly));
    QVERIFY(sparse.resize((qint64(1) << 32) + 1));
    sparse.close();

    QCOMPARE(FileSizeOf(small), quint64(5));
    QCOMPARE(FileSizeOf(large), (quint64(1) << 32) + 1);
    QCOMPARE(SizeText(FileSizeOf(large)), u"4.00   GB"_s);
    QCOMPARE(FileSizeOf(folder.path(u"missing.mp3"_s)), quint64(0));
    QCOMPARE(FileSizeOf(folder.root()), quint64(0));
}

QTEST_GUILESS_MAIN(TestFileRows)
#include "tst_filerows.moc"
