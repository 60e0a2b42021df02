#include "audio/audiolibrary.h"
#include "audio/decoderbackend.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <algorithm>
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

// The audio library where nobody registered a back end, so that it decodes the common kinds itself
// and loads the decoder module beside its own code for the others: here none lies beside the test
// binary, as in a player installed without it.
class TestDecoderBackend : public QObject {
    Q_OBJECT

private slots:
    void missingModuleFailsProbesOnEveryThread();
    void missingModuleFailsOpenCleanly();
    void commonKindsNeedNoModule();
};

// Probes on four threads at once, the first calls that look for the module, each fail and each
// learn on their own thread that the decoders are missing.
void TestDecoderBackend::missingModuleFailsProbesOnEveryThread()
{
    const std::string path = testsupport::fixturePath(u"tone.wma"_s).toStdString();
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

// Without the module a good file of a kind that needs it does not open (handle 0, as for an
// unreadable one), a second try neither, each time saying that the decoders are missing and which
// file was looked for, and the rest of the library goes on working.
void TestDecoderBackend::missingModuleFailsOpenCleanly()
{
    QVERIFY(!QFile::exists(
        QCoreApplication::applicationDirPath() + u'/' + QLatin1String(audio::kDecoderModuleName)));
    QVERIFY(audio::init(audio::OutputKind::Manual, 44100));
    const std::string path = testsupport::fixturePath(u"tone.ape"_s).toStdString();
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

// FLAC, MP3 and WAV are measured, opened and read for their tags by the library's own decoders,
// and the spectrum comes from its own FFT: none of them needs the module.
void TestDecoderBackend::commonKindsNeedNoModule()
{
    QVERIFY(audio::init(audio::OutputKind::Manual, 44100));
    audio::DecoderBackend& backend = *audio::decoderBackend();
    for (const QString& file : { u"tone.wav"_s, u"tone.flac"_s, u"tone-vbr.mp3"_s }) {
        const std::string path = testsupport::fixturePath(file).toStdString();
        QVERIFY2(audio::probeFile(path), audio::lastError().c_str());
        QVERIFY(backend.readTags(path));
        const audio::Handle stream = audio::openFile(path);
        QVERIFY2(stream != 0, audio::lastError().c_str());
        QVERIFY(audio::play(stream));
        std::vector<float> block(4096);
        audio::render(block);
        QVERIFY(std::any_of(block.begin(), block.end(), [](float s) { return s != 0.0f; }));
        QVERIFY(audio::stop(stream));
    }
    audio::shutdown();
}

QTEST_GUILESS_MAIN(TestDecoderBackend)
#include "tst_decoderbackend.moc"
