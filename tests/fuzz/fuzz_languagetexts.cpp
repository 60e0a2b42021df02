// Reads the texts of a language file made of any bytes, as the interface does at every caption.
#include "fuzzcheck.h"
#include "i18n/languagetexts.h"
#include "platform/inidocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// One folder for the whole run: the file is rewritten for every input, and the texts read it anew
// at every lookup, so no input sees the one before.
const QTemporaryDir& folder()
{
    static const QTemporaryDir dir = [] {
        QTemporaryDir made;
        FUZZ_CHECK(made.isValid() && QDir(made.path()).mkdir(QStringLiteral("Language")));
        return made;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const LanguageTexts texts(folder().path() + u'/');
    QFile file(texts.languageFile(kEnglish));
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
    file.close();

    // Every key is read three times from the file; a few keys reach the reader's paths as well as
    // all of them would, at a fraction of the cost per input.
    QStringList keys = IniDocument::parse(bytes).keys(QStringLiteral("Language")).mid(0, 6);
    keys << QStringLiteral("Play") << QString();
    for (const QString& key : keys) {
        const QString text = texts.ReadLagText(kEnglish, key);
        // Blanks around a key do not matter; the Chinese file does not exist, and code 2 has none.
        FUZZ_CHECK(texts.ReadLagText(kEnglish, u' ' + key + u'\t') == text);
        FUZZ_CHECK(texts.ReadLagText(kChinese, key).isEmpty());
        FUZZ_CHECK(texts.ReadLagText(2, key).isEmpty());
    }
    return 0;
}
