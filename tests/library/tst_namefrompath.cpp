#include "library/namefrompath.h"

#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Two mounted volumes, one with a label and one without, plus the root file system labelled
// "System"; every other path is no mount root.
std::optional<QString> fakeVolumes(const QString& root)
{
    if (root == u"/media/usb"_s)
        return u"MUSIC STICK"_s;
    if (root == u"/media/blank"_s)
        return QString();
    if (root == u"/"_s)
        return u"System"_s;
    return std::nullopt;
}

std::optional<QString> unlabelledRoot(const QString& root)
{
    return root == u"/"_s ? std::optional<QString>(QString()) : std::nullopt;
}

} // namespace

class TestNameFromPath : public QObject {
    Q_OBJECT

private slots:
    void name_data();
    void name();
    void mountedVolumes();
};

void TestNameFromPath::name_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("rootLabelled");
    QTest::addColumn<QString>("expected");
    QTest::newRow("folder") << u"/music/Pop"_s << true << u"Pop"_s;
    QTest::newRow("file") << u"/music/Pop/a.mp3"_s << true << u"a.mp3"_s;
    QTest::newRow("trailing slash below a mount root")
        << u"/music/Pop/"_s << true << u"/music/Pop/"_s;
    QTest::newRow("mount root with a label") << u"/media/usb/"_s << true << u"MUSIC STICK"_s;
    QTest::newRow("mount root without a label") << u"/media/blank/"_s << true << u"/media/blank/"_s;
    QTest::newRow("the root with a label") << u"/"_s << true << u"System"_s;
    QTest::newRow("the root without a label") << u"/"_s << false << u"/"_s;
    QTest::newRow("mount root named without the slash") << u"/media/usb"_s << true << u"usb"_s;
    QTest::newRow("no slash at all") << u"song.mp3"_s << true << u"song.mp3"_s;
    QTest::newRow("blanks are kept") << u"/music/ Pop "_s << true << u" Pop "_s;
}

void TestNameFromPath::name()
{
    // A path gives the part after its last "/"; a path ending in "/" gives the label of the volume
    // mounted there, or the path itself when it is no mount root or the volume has no label.
    QFETCH(QString, path);
    QFETCH(bool, rootLabelled);
    QFETCH(QString, expected);
    const VolumeLabelLookup lookup
        = rootLabelled ? VolumeLabelLookup(fakeVolumes) : VolumeLabelLookup(unlabelledRoot);
    QCOMPARE(NameFromPath(path, lookup), expected);
}

void TestNameFromPath::mountedVolumes()
{
    // The real lookup answers for mount roots only, with QStorageInfo's label, and the one-argument
    // form uses it.
    const QStorageInfo root = QStorageInfo::root();
    QCOMPARE(MountedVolumeLabel(u"/"_s), std::optional<QString>(root.name()));
    QCOMPARE(NameFromPath(u"/"_s), root.name().isEmpty() ? u"/"_s : root.name());

    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QStorageInfo(dir.path()).rootPath() != dir.path());
    QCOMPARE(MountedVolumeLabel(dir.path()), std::nullopt);
    QCOMPARE(NameFromPath(dir.path() + u'/'), dir.path() + u'/');
    QCOMPARE(MountedVolumeLabel(u"/no/such/folder"_s), std::nullopt);
}

QTEST_GUILESS_MAIN(TestNameFromPath)
#include "tst_namefrompath.moc"
