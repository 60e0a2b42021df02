#pragma once

#include <QString>

#include <optional>

// Language codes: 0 Chinese, 1 English. Any other code has no texts at all.
inline constexpr quint8 kChinese = 0;
inline constexpr quint8 kEnglish = 1;

// The language files beside the executable and the interface's current language code. The files are
// read anew at every lookup, so an edited file takes effect at the next text shown. GUI thread
// only.
class LanguageTexts {
public:
    // executableFolder ends with "/".
    explicit LanguageTexts(QString executableFolder);

    // "Language/Lurimo_CN.txt" for code 0, "Language/Lurimo_EN.txt" for code 1, empty for any other
    // code.
    QString languageFile(quint8 code) const;

    // The text of key in section "Language" of the file for code; empty for a missing file or key
    // and for a code other than 0 or 1. Keys match without regard to letter case and surrounding
    // blanks.
    QString ReadLagText(quint8 code, const QString& key) const;
    // The same, from the file of the current code.
    QString text(const QString& key) const { return ReadLagText(LagCode, key); }

    // The current code: 0 until the settings are restored.
    quint8 LagCode = kChinese;

private:
    QString m_folder;
};

// Texts that do not come from the language files: fixed pairs chosen by the code.
enum class FixedText {
    OptionsTitle, // the options dialog's title right after a language switch
    ListNameTitle, // the tray balloon's title over the current playlist
    RemovedPrefix, // start of the message after a playlist is deleted
    Completed, // the message after all playlists are cleared
    SizePrefix, // start of the now-playing hint
    TimeSeparator, // between size and duration in that hint
};

// Empty for a code other than 0 or 1.
QString fixedText(FixedText which, quint8 code);

struct AboutText {
    QString title;
    QString text; // nine lines
};

// The about box's title and text; nothing for a code other than 0 or 1 (no box is shown then).
std::optional<AboutText> aboutText(quint8 code);
