#pragma once

#include "platform/inifile.h"
#include "settings/settingskeys.h"

#include <QString>

// The player's settings, one INI file beside the executable. Nothing is kept in memory: every read
// goes to the file and every write reaches it at once. Writes raise IniWriteError when the file
// cannot be written. GUI thread only.
class SettingsFile {
public:
    // Creating the object does not touch the disk.
    explicit SettingsFile(const QString& path);

    // The settings file of an installation: the executable's folder (with its trailing "/") and
    // "TextFile/Config.ini".
    static QString pathIn(const QString& executableFolder);

    const QString& path() const { return m_file.path(); }

    QString ReadString(
        const QString& section, const QString& key, const QString& defaultValue) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    // Decimal, or hexadecimal after "$", "0x" or "0X"; the default when missing, empty or not a
    // number.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    void WriteInteger(const QString& section, const QString& key, int value);
    // An integer read with 1 or 0 as default; any non-zero number is true.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    void WriteBool(const QString& section, const QString& key, bool value);

    // The same operations on the keys of section "Lurimo", with each key's own default.
    QString ReadString(const SettingsKeys::StringKey& key) const;
    void WriteString(const SettingsKeys::StringKey& key, const QString& value);
    int ReadInteger(const SettingsKeys::IntegerKey& key) const;
    void WriteInteger(const SettingsKeys::IntegerKey& key, int value);
    bool ReadBool(const SettingsKeys::BoolKey& key) const;
    void WriteBool(const SettingsKeys::BoolKey& key, bool value);
    int ReadColour(const SettingsKeys::ColourKey& key) const;
    void WriteColour(const SettingsKeys::ColourKey& key, int bgr);

private:
    IniFile m_file;
};
