/*
 * Turns the INI file's strings into integers, booleans and colours: every typed read goes through
 * ReadString and parseInteger, with the caller's default on failure, and every typed write formats
 * its value and goes through WriteString. The key overloads add the single section kSection and
 * each key's own default.
 */
#include "settingsfile.h"

#include <optional>

using namespace SettingsKeys;

namespace {

// Decimal digits with an optional sign, or "$" and hexadecimal digits (of at most 32 bits, as the
// toolkit's conversion reads them, so "$FFFFFFFF" is -1).
std::optional<int> parseInteger(QString text)
{
    // "0x" and "0X" become "$" so both hexadecimal forms take one path; the size check needs a
    // digit after the prefix, so "0x" alone is left as is and fails as decimal.
    if (text.size() >= 3 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        text.replace(0, 2, u'$');
    bool ok = false;
    if (text.startsWith(u'$')) {
        const QStringView digits = QStringView(text).mid(1);
        // Reading as unsigned and then casting lets "$FFFFFFFF" give -1 instead of failing as out
        // of range for int.
        const uint value = digits.toUInt(&ok, 16);
        // An explicit sign after "$" is refused, so hexadecimal text is digits only.
        if (!ok || digits.startsWith(u'+') || digits.startsWith(u'-'))
            return std::nullopt;
        return static_cast<int>(value);
    }
    // Empty text fails here, so a missing key ends in the caller's default.
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

SettingsFile::SettingsFile(const QString& path)
    : m_file(path)
{
}

QString SettingsFile::pathIn(const QString& executableFolder)
{
    return executableFolder + QStringLiteral("TextFile/Config.ini");
}

QString SettingsFile::ReadString(
    const QString& section, const QString& key, const QString& defaultValue) const
{
    return m_file.readString(section, key, defaultValue);
}

void SettingsFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    m_file.writeString(section, key, value);
}

int SettingsFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    // The empty default makes a missing key and an empty value parse the same way: both fall back
    // to defaultValue.
    return parseInteger(ReadString(section, key, QString())).value_or(defaultValue);
}

void SettingsFile::WriteInteger(const QString& section, const QString& key, int value)
{
    // Always written in decimal, so a colour such as -1 is stored as "-1" and reads back through
    // the decimal path.
    WriteString(section, key, QString::number(value));
}

bool SettingsFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // The bool default becomes 1 or 0 so it can pass through the integer path; "2" reads as true
    // and "abc" as the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void SettingsFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString SettingsFile::ReadString(const StringKey& key) const
{
    return ReadString(kSection, key.name, QString());
}

void SettingsFile::WriteString(const StringKey& key, const QString& value)
{
    WriteString(kSection, key.name, value);
}

int SettingsFile::ReadInteger(const IntegerKey& key) const
{
    return ReadInteger(kSection, key.name, key.defaultValue);
}

void SettingsFile::WriteInteger(const IntegerKey& key, int value)
{
    WriteInteger(kSection, key.name, value);
}

bool SettingsFile::ReadBool(const BoolKey& key) const
{
    return ReadBool(kSection, key.name, key.defaultValue);
}

void SettingsFile::WriteBool(const BoolKey& key, bool value)
{
    WriteBool(kSection, key.name, value);
}

int SettingsFile::ReadColour(const ColourKey& key) const
{
    // Colours are plain integers; the shared default 0 is returned for a missing or unreadable
    // value.
    return ReadInteger(kSection, key.name, ColourKey::defaultValue);
}

void SettingsFile::WriteColour(const ColourKey& key, int bgr)
{
    WriteInteger(kSection, key.name, bgr);
}
