#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

// Raised when the system refuses a write; the message is "Unable to write to <full path>". A
// text that no line of the file can hold (a name with a line break) is refused with a message
// that says so instead, since no write was even tried and the file itself is fine.
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const QString& path);
    static IniWriteError lineBreakIn(const QString& path, const QString& text);
    const QString& path() const { return m_path; }

private:
    IniWriteError(const QString& path, const QString& message);

    QString m_path;
};

// An INI profile file with the semantics of the classic profile routines: sections and keys matched
// without regard to letter case or surrounding blanks, keys read in file order, values after the
// first
// "=", writes in place or appended at the end of their section. Every write replaces the file
// atomically (temporary file, then rename), so a killed process never leaves it half-written. Reads
// are served from a parse that is dropped whenever the file's identity, size or modification time
// changes, so an edit made from outside shows at the next read. Lines the program does not touch
// are written back byte for byte.
//
// GUI thread only; several objects may share one path.
class IniFile {
public:
    static constexpr int kMaxValueLength = 2047;

    explicit IniFile(QString path);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const QString& path() const { return m_path; }

    // Every key of the section in file order; empty when the file or the section is missing.
    QStringList sectionKeys(const QString& section) const;
    // Every key of the section with its value, in file order: the same as reading the keys and then
    // each value, in one pass.
    std::vector<std::pair<QString, QString>> readSection(const QString& section) const;
    QString readString(
        const QString& section, const QString& key, const QString& defaultValue) const;

    // Each of these raises IniWriteError when the file cannot be written. The folder is never
    // created.
    void writeString(const QString& section, const QString& key, const QString& value);
    void eraseSection(const QString& section);
    // A missing key is no error, and neither is a refused write: deleting fails silently.
    bool deleteKey(const QString& section, const QString& key);

    struct Document;

private:
    const Document& document() const;
    void save();

    QString m_path;
    mutable std::unique_ptr<Document> m_cache;
};
