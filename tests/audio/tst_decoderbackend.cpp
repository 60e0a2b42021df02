#include "audio/audiolibrary.h"
#include "audio/decoderbackend.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <vector>

using namespace Qt::StringLiterals;

// The audio library where nobody registered a back end, so that it loads the decoder module
// beside its own code: here none lies beside the test binary, as in a player installed without it.
class TestDecoderBackend : public QObject {
    Q_OBJECT

private slots:
    void missingModuleFailsOpenCleanly();
};

// Without the module a good file does not open (handle 0, as for an unreadable one), a second try
// neither, and the rest of the library goes on working.
void TestDecoderBackend::missingModuleFailsOpenCleanly()
{
    QVERIFY(!QFile::exists(
        QCoreApplication::applicationDirPath() + u'/' + QLatin1String(audio::kDecoderModuleName)));
    QVERIFY(audio::init(audio::OutputKind::Manual, 44100));
    const std::string path = testsupport::fixturePath(u"tone.wav"_s).toStdString();
    QCOMPARE(audio::openFile(path), audio::Handle { 0 });
    QCOMPARE(audio::openFile(path), audio::Handle { 0 });
    std::vector<float> block(2048, 1.0f);
    QCOMPARE(audio::render(block), std::size_t { 1024 });
    QCOMPARE(block.front(), 0.0f);
    audio::shutdown();
}

QTEST_GUILESS_MAIN(TestDecoderBackend)
#include "tst_decoderbackend.moc"
