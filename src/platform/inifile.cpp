/*
 * Reads and writes string values of an INI file through a cached IniDocument that stays in step
 * with the disk. document() compares the file's current stamp with the cached one and parses again
 * only when they differ. Reads strip blanks and one pair of quotes from the raw values. Each
 * change is made in the cached parse first and then reaches the disk, either appended or as a full
 * rewrite by save. A refused write throws IniWriteError, except in deleteKey, which returns false.
 */
#include "inifile.h"

#include "filestore.h"
#include "inidocument.h"

// The parse together with the stamp of the version it came from; readable is false when the file
// exists but could not be read.
struct IniFile::Document {
    IniDocument text;
    FileStamp stamp;
    bool readable = true;
};

namespace {

QString cleanValue(QString value)
{
    // Blanks and then one pair of matching quotes are stripped, so "  'abc'  " gives abc.
    value = value.trimmed();
    if (value.size() >= 2 && value.front() == value.back()
        && (value.front() == u'"' || value.front() == u'\'')) {
        value = value.mid(1, value.size() - 2);
    }
    if (value.size() > IniFile::kMaxValueLength) {
        value.truncate(IniFile::kMaxValueLength);
        // Truncating could keep only the first half of a surrogate pair, so that half goes too.
        if (value.back().isHighSurrogate())
            value.chop(1);
    }
    return value;
}

} // namespace

IniWriteError::IniWriteError(const QString& path)
    : IniWriteError(path, QStringLiteral("Unable to write to %1").arg(path))
{
}

IniWriteError::IniWriteError(const QString& path, const QString& message)
    : std::runtime_error(message.toStdString())
    , m_path(path)
{
}

// The break is shown as a visible mark, so that the box names the text on one line.
IniWriteError IniWriteError::lineBreakIn(const QString& path, const QString& text)
{
    QString shown = text;
    // CR LF is replaced first, so it shows as a single mark: "a\r\nb" becomes "a↵b".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\u21B5"));
    shown.replace(u'\n', u'\u21B5').replace(u'\r', u'\u21B5');
    return IniWriteError(path,
        QStringLiteral("Cannot store \"%1\" in %2: a line of the file cannot hold a line break.")
            .arg(shown, path));
}

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
}

IniFile::~IniFile() = default;

const IniFile::Document& IniFile::document() const
{
    // A file that is still missing keeps the default stamp, so the cached empty parse is reused
    // until the file appears.
    if (m_cache && fileStamp(m_path) == m_cache->stamp)
        return *m_cache;
    FileContents contents = readWholeFile(m_path);
    m_cache = std::make_unique<Document>(
        Document { IniDocument::parse(contents.bytes), contents.stamp, contents.readable });
    return *m_cache;
}

QStringList IniFile::sectionKeys(const QString& section) const
{
    return document().text.keys(section);
}

QString IniFile::readString(
    const QString& section, const QString& key, const QString& defaultValue) const
{
    const std::optional<QString> value = document().text.value(section, key);
    return value ? cleanValue(*value) : defaultValue;
}

std::vector<std::pair<QString, QString>> IniFile::readSection(const QString& section) const
{
    std::vector<std::pair<QString, QString>> entries = document().text.entries(section);
    for (auto& entry : entries)
        entry.second = cleanValue(std::move(entry.second));
    return entries;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // A line break is refused here with a message naming the text; a NUL makes setValue refuse
    // instead, which gives the plain error.
    for (const QString* text : { &section, &key, &value }) {
        if (text->contains(u'\n') || text->contains(u'\r'))
            throw IniWriteError::lineBreakIn(m_path, *text);
    }
    // Refreshes m_cache, which the lines below use.
    document();
    const std::optional<QByteArray> appended = m_cache->readable
        ? m_cache->text.setValue(section, key, value)
        : std::optional<QByteArray>();
    if (!appended)
        throw IniWriteError(m_path);
    // A new entry at the very end of the file is appended: storing thousands of files into a
    // playlist then costs a line each instead of the whole file each.
    if (!appended->isEmpty() && m_cache->stamp.exists) {
        if (const auto written = appendToFile(m_path, *appended, m_cache->stamp)) {
            m_cache->stamp = *written;
            return;
        }
    }
    save();
}

void IniFile::eraseSection(const QString& section)
{
    document();
    // An unreadable file is never rewritten, since the cache would replace its unread content with
    // an empty parse.
    if (!m_cache->readable)
        throw IniWriteError(m_path);
    if (m_cache->text.removeSection(section))
        save();
}

bool IniFile::deleteKey(const QString& section, const QString& key)
{
    document();
    // A key that is not present returns false without writing.
    if (!m_cache->readable || !m_cache->text.removeKey(section, key))
        return false;
    try {
        save();
    } catch (const IniWriteError&) {
        return false;
    }
    return true;
}

// The cached parse already holds the change; on a refusal it is dropped, so the next read sees the
// file as it still is on disk.
void IniFile::save()
{
    const std::optional<FileStamp> written = replaceFileContents(m_path, m_cache->text.serialize());
    if (!written) {
        // Dropped so that the next document() reads the disk again instead of keeping the change
        // that was not stored.
        m_cache.reset();
        throw IniWriteError(m_path);
    }
    m_cache->stamp = *written;
}
