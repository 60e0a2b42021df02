/*
 * Maps a language code to its file beside the executable and reads single keys from that file.
 */
#include "languagetexts.h"

#include "platform/inifile.h"

LanguageTexts::LanguageTexts(QString executableFolder)
    : m_folder(std::move(executableFolder))
{
}

QString LanguageTexts::languageFile(quint8 code) const
{
    switch (code) {
    case kChinese:
        // Appended directly, so this relies on m_folder ending with "/".
        return m_folder + QStringLiteral("Language/Lurimo_CN.txt");
    case kEnglish:
        return m_folder + QStringLiteral("Language/Lurimo_EN.txt");
    default:
        return QString();
    }
}

QString LanguageTexts::ReadLagText(quint8 code, const QString& key) const
{
    const QString file = languageFile(code);
    if (file.isEmpty())
        return QString();
    // A fresh IniFile is made for each call, so the file is parsed again at every lookup.
    return IniFile(file).readString(QStringLiteral("Language"), key, QString());
}
