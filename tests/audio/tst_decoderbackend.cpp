#include "audio/audiolibrary.h"
#include "audio/decoderbackend.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

bool saysModuleIsMissing()
{
    const QString reason = QString::fromStdString(audio::lastError());
    return reason.startsWith(u"cannot load the decoders: "_s)
        && reason.contains(QLatin1String(audio::kDecoderModuleName));
}

} // namespace

// The audio library where nobody registered a back end, so that it loads the decoder module
// beside its own code: here none lies beside the test binary, as in a player installed without it.
class TestDecoderBackend : public QObject {
    Q_OBJECT

private slots:
    void missingModuleFailsProbesOnEveryThread();
    void missingModuleFailsOpenCleanly();
};

// Probes on four threads at once, the first calls that look for the module, each fail and each
// learn on their own thread that the decoders are missing.
void TestDecoderBackend::missingModuleFailsProbesOnEveryThread()
{
    const std::string path = testsupport::fixturePath(u"tone.wav"_s).toStdString();
    std::atomic<int> told { 0 };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            if (!audio::probeFile(path) && saysModuleIsMissing())
                ++told;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(told.load(), 4);
}

// Without the module a good file does not open (handle 0, as for an unreadable one), a second try
// neither, each time saying that the decoders are missing and which file was looked for, and the
// rest of the library goes on working.
void TestDecoderBackend::missingModuleFailsOpenCleanly()
{
    QVERIFY(!QFile::exists(
        QCoreApplication::applicationDirPath() + u'/' + QLatin1String(audio::kDecoderModuleName)));
    QVERIFY(audio::init(audio::OutputKind::Manual, 44100));
    const std::string path = testsupport::fixturePath(u"tone.wav"_s).toStdString();
    QCOMPARE(audio::openFile(path), audio::Handle { 0 });
    QVERIFY2(saysModuleIsMissing(), audio::lastError().c_str());
    QCOMPARE(audio::openFile(std::string()), audio::Handle { 0 }); // another reason in between
    QCOMPARE(audio::openFile(path), audio::Handle { 0 });
    QVERIFY2(saysModuleIsMissing(), audio::lastError().c_str());
    std::vector<float> block(2048, 1.0f);
    QCOMPARE(audio::render(block), std::size_t { 1024 });
    QCOMPARE(block.front(), 0.0f);
    audio::shutdown();
}

QTEST_GUILESS_MAIN(TestDecoderBackend)
#include "tst_decoderbackend.moc"
