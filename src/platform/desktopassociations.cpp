#include "desktopassociations.h"

#include "filestore.h"
#include "mimeappslist.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// update-desktop-database takes a few milliseconds on a user's folder; the wait is bounded so
// that a hung tool cannot freeze the options dialog.
constexpr int kNotifyTimeoutMs = 10000;

QString messageFor(AssociationError::Failure failure, const QString& path)
{
    return failure == AssociationError::Failure::CreateKey
        ? QStringLiteral("Failed to create key %1").arg(path)
        : QStringLiteral("Failed to set data for '%1'").arg(path);
}

QString xdgFolder(const char* variable, const QString& belowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + u'/' + belowHome;
}

QString absoluteFolder(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

QString bareExtension(const QString& extension)
{
    QString bare = extension;
    bare.remove(u'.');
    return bare.toLower();
}

bool isEntryNameCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_'
        || c == u'+';
}

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// The escapes of a desktop entry's string values: without them a backslash would be read as the
// start of an escape and a line break would end the value.
QString escapeValue(const QString& value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'\\')
            escaped += u"\\\\"_s;
        else if (c == u'\n')
            escaped += u"\\n"_s;
        else if (c == u'\t')
            escaped += u"\\t"_s;
        else if (c == u'\r')
            escaped += u"\\r"_s;
        else
            escaped += c;
    }
    // Blanks after "=" are not part of the value unless escaped.
    if (escaped.startsWith(u' '))
        escaped.replace(0, 1, u"\\s"_s);
    return escaped;
}

// The command of the entry: the program as one argument, then the field code of a single file.
// A path holding a reserved character is quoted, with the four characters that stay special
// inside quotes escaped; other paths stay bare, because simpler readers of the Exec key (the
// generic xdg-mime among them) take its first word as the program and reject a quoted one. A
// literal "%" is doubled so that it cannot be read as a field code. Finally the value gets the
// string escapes, which double every backslash again.
std::optional<QString> execValue(const QString& program)
{
    if (hasControlCharacter(program))
        return std::nullopt;
    static const QString reserved = QStringLiteral(" \"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    for (const QChar c : program)
        needsQuotes = needsQuotes || reserved.contains(c);

    QString argument;
    for (const QChar c : program) {
        if (c == u'%') {
            argument += u"%%"_s;
            continue;
        }
        if (needsQuotes && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            argument += u'\\';
        argument += c;
    }
    if (needsQuotes)
        argument = u'"' + argument + u'"';
    return escapeValue(argument + QStringLiteral(" %f"));
}

// Leaves the file alone when it already holds these bytes, so a repeated write changes nothing
// (not even the modification time).
void writeFile(const QString& path, const QByteArray& bytes)
{
    const FileContents current = readWholeFile(path);
    if (current.stamp.exists && current.readable && current.bytes == bytes)
        return;
    const auto failure = current.stamp.exists ? AssociationError::Failure::SetData
                                              : AssociationError::Failure::CreateKey;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !replaceFileContents(path, bytes))
        throw AssociationError(failure, path);
}

} // namespace

AssociationError::AssociationError(Failure failure, const QString& path)
    : std::runtime_error(messageFor(failure, path).toStdString())
    , m_failure(failure)
    , m_path(path)
{
}

AssociationPlaces AssociationPlaces::fromEnvironment()
{
    return AssociationPlaces { xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")),
        xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")),
        QCoreApplication::applicationFilePath() };
}

const std::array<AssociationRow, kAssociationRowCount>& associationRows()
{
    static const std::array<AssociationRow, kAssociationRowCount> rows {
        AssociationRow { QStringLiteral(".mp3"), QStringLiteral("MP3MUSIC"),
            QStringLiteral("Images/Icons/mp3.ico") },
        AssociationRow { QStringLiteral(".wma"), QStringLiteral("WMAMUSIC"),
            QStringLiteral("Images/Icons/wma.ico") },
        AssociationRow { QStringLiteral(".ape"), QStringLiteral("APEMUSIC"),
            QStringLiteral("Images/Icons/ape.ico") },
        AssociationRow { QStringLiteral(".flac"), QStringLiteral("FLACMUSIC"),
            QStringLiteral("Images/Icons/mp3.ico") },
    };
    return rows;
}

DesktopAssociations::DesktopAssociations()
    : DesktopAssociations(AssociationPlaces::fromEnvironment())
{
}

DesktopAssociations::DesktopAssociations(AssociationPlaces places)
    : m_places(std::move(places))
{
    m_places.dataHome = absoluteFolder(m_places.dataHome);
    m_places.configHome = absoluteFolder(m_places.configHome);
}

QString DesktopAssociations::applicationsFolder() const
{
    return m_places.dataHome + QStringLiteral("/applications");
}

QString DesktopAssociations::mimeAppsListPath() const
{
    return m_places.configHome + QStringLiteral("/mimeapps.list");
}

QString DesktopAssociations::entryName(const QString& extension)
{
    const QString bare = bareExtension(extension);
    if (bare.isEmpty() || !std::all_of(bare.begin(), bare.end(), isEntryNameCharacter))
        return {};
    return QStringLiteral("lurimo-%1.desktop").arg(bare);
}

QStringList DesktopAssociations::mimeTypes(const QString& extension)
{
    const QString bare = bareExtension(extension);
    if (bare == u"mp3"_s)
        return { QStringLiteral("audio/mpeg"), QStringLiteral("audio/mp3"),
            QStringLiteral("audio/x-mp3") };
    if (bare == u"wma"_s)
        return { QStringLiteral("audio/x-ms-wma") };
    if (bare == u"ape"_s)
        return { QStringLiteral("audio/x-ape") };
    if (bare == u"flac"_s)
        return { QStringLiteral("audio/flac"), QStringLiteral("audio/x-flac") };
    QStringList types;
    if (bare.isEmpty())
        return types;
    for (const QMimeType& type : QMimeDatabase().mimeTypesForFileName(u"file."_s + bare)) {
        types.append(type.name());
        types.append(type.aliases());
    }
    types.removeDuplicates();
    return types;
}

QString DesktopAssociations::entryPath(const QString& extension) const
{
    const QString name = entryName(extension);
    return name.isEmpty() ? QString() : applicationsFolder() + u'/' + name;
}

bool DesktopAssociations::ClassKeyExists(int row) const
{
    if (row < 0 || row >= kAssociationRowCount)
        return false;
    const QFileInfo entry(entryPath(associationRows()[static_cast<std::size_t>(row)].extension));
    return entry.isFile() && entry.isReadable();
}

void DesktopAssociations::AssocFileType(const QString& extension, const QString& description,
    const QString& iconPath, const QString& executablePath)
{
    const QString path = entryPath(extension);
    if (path.isEmpty() || executablePath.isEmpty())
        return;
    const std::optional<QString> exec = execValue(QFileInfo(executablePath).absoluteFilePath());
    if (!exec)
        throw AssociationError(AssociationError::Failure::CreateKey, path);

    const QStringList types = mimeTypes(extension);
    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\n");
    entry += u"Name="_s + escapeValue(description) + u'\n';
    if (!iconPath.isEmpty())
        entry += u"Icon="_s + escapeValue(iconPath) + u'\n';
    entry += u"Exec="_s + *exec + u'\n';
    if (!types.isEmpty())
        entry += u"MimeType="_s + types.join(u';') + u";\n"_s;
    // One entry per type would crowd the application menu; the file manager's "open with" list
    // still offers them.
    entry += QStringLiteral("NoDisplay=true\nTerminal=false\n");

    // The entry comes first, so that a failure in between never leaves a default that names a
    // missing entry.
    writeFile(path, entry.toUtf8());

    if (types.isEmpty())
        return;
    const QString listPath = mimeAppsListPath();
    const FileContents current = readWholeFile(listPath);
    if (!current.readable)
        throw AssociationError(AssociationError::Failure::SetData, listPath);
    MimeAppsList list(current.bytes);
    const QString name = entryName(extension);
    for (const QString& type : types)
        list.setDefaultApplication(type, name);
    writeFile(listPath, list.text());
}

void DesktopAssociations::UnAssocFileType(const QString& extension)
{
    const QString path = entryPath(extension);
    if (path.isEmpty())
        return;
    // The default lines go first and must go: an entry deleted while a line still names it would
    // leave the type to a program that no longer exists, and the row would show as released.
    const QString listPath = mimeAppsListPath();
    const FileContents current = readWholeFile(listPath);
    if (!current.readable)
        throw AssociationError(AssociationError::Failure::SetData, listPath);
    MimeAppsList list(current.bytes);
    bool changed = false;
    for (const QString& type : mimeTypes(extension))
        changed = list.removeDefaultApplication(type, entryName(extension)) || changed;
    if (changed)
        writeFile(listPath, list.text());
    QFile::remove(path);
}

void DesktopAssociations::applyCheckList(const std::array<bool, kAssociationRowCount>& checked)
{
    const QString executableFolder = QFileInfo(m_places.executablePath).absolutePath();
    for (std::size_t row = 0; row < associationRows().size(); ++row) {
        const AssociationRow& type = associationRows()[row];
        if (checked[row]) {
            AssocFileType(type.extension, type.description, executableFolder + u'/' + type.iconFile,
                m_places.executablePath);
        } else {
            UnAssocFileType(type.extension);
        }
    }
    notifyShell();
}

void DesktopAssociations::notifyShell() const
{
    const QString program
        = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (program.isEmpty() || !QFileInfo(applicationsFolder()).isDir())
        return;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, { applicationsFolder() });
    if (!process.waitForStarted(kNotifyTimeoutMs))
        return;
    if (!process.waitForFinished(kNotifyTimeoutMs)) {
        process.kill();
        process.waitForFinished(kNotifyTimeoutMs);
    }
}
