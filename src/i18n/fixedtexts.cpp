/*
 * Supplies the texts that live in code rather than in the language files. Short fixed texts are
 * picked by language code, and the about box is built from a table of nine lines whose labels
 * depend on the language.
 */
#include "languagetexts.h"

#include <QStringList>

#include <array>

namespace {

// Any code other than kChinese or kEnglish gives a null string, so the caller sees an empty text.
QString pick(quint8 code, const char16_t* chinese, const char16_t* english)
{
    switch (code) {
    case kChinese:
        return QString::fromUtf16(chinese);
    case kEnglish:
        return QString::fromUtf16(english);
    default:
        return QString();
    }
}

// Only the label changes with the language; the separator and the value are shared by both.
struct AboutLine {
    const char16_t* chineseLabel;
    const char16_t* englishLabel;
    const char16_t* separator;
    const char16_t* value;
};

constexpr std::array<AboutLine, 9> kAboutLines { {
    { u"软件", u"Software", u":  ", u"Lurimo" },
    { u"版本", u"Version", u":  ", u"1.0.017" },
    { u"作者", u"Author", u":  ", u"The Lurimo developers" },
    { u"网站", u"Web", u":  ", u"https://lurimo.example.org" },
    { u"博客", u"Blog", u": ", u"https://lurimo.example.org/blog" },
    { u"发布", u"By", u":  ", u"The Lurimo project" },
    { u"QQ", u"QQ", u":  ", u"-" },
    { u"MSN", u"MSN", u":  ", u"lurimo@example.org" },
    { u"E-Mail", u"E-Mail", u":  ", u"lurimo@example.org" },
} };

} // namespace

QString fixedText(FixedText which, quint8 code)
{
    switch (which) {
    case FixedText::OptionsTitle:
        return pick(code, u"选项", u"Options");
    case FixedText::ListNameTitle:
        return pick(code, u"列表名称 ↓ ", u"List Name ↓ ");
    case FixedText::RemovedPrefix:
        return pick(code, u"已删除 → ", u"Remove completed → ");
    case FixedText::Completed:
        return pick(code, u"完毕", u"completed");
    case FixedText::SizePrefix:
        return pick(code, u"大小: ", u"Szie: ");
    case FixedText::TimeSeparator:
        return pick(code, u"   -   时间: ", u"   -    Time: ");
    }
    // Reached only for a FixedText value outside the enumerators.
    return QString();
}

std::optional<AboutText> aboutText(quint8 code)
{
    // Checked up front so that a code without texts yields no box at all, rather than lines with
    // empty labels.
    if (code != kChinese && code != kEnglish)
        return std::nullopt;
    QStringList lines;
    for (const AboutLine& line : kAboutLines) {
        // Each line is label, separator and value. The nine lines are joined by newlines, with
        // none after the last.
        lines.append(pick(code, line.chineseLabel, line.englishLabel)
            + QString::fromUtf16(line.separator) + QString::fromUtf16(line.value));
    }
    return AboutText { pick(code, u"关于...", u"About..."), lines.join(u'\n') };
}
