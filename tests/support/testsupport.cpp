/*
 * Builds test paths from the LURIMO_FIXTURES and LURIMO_DATA environment variables, reads and
 * writes whole files, and sets up a temporary player data folder, with the shipped language files
 * copied in on request.
 */
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace testsupport {

QString fixturePath(const QString& relative)
{
    // An unset variable gives an empty prefix, so the result becomes "/relative".
    return qEnvironmentVariable("LURIMO_FIXTURES") + u'/' + relative;
}

QString dataSourcePath(const QString& relative)
{
    return qEnvironmentVariable("LURIMO_DATA") + u'/' + relative;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // QFile does not create missing folders, so the folder is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

DataFolder::DataFolder()
{
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("TextFile"));
    root.mkpath(QStringLiteral("Language"));
}

void DataFolder::installLanguageFiles() const
{
    for (const QString& name :
        { QStringLiteral("Lurimo_CN.txt"), QStringLiteral("Lurimo_EN.txt") }) {
        // QFile::copy never overwrites an existing file, and its result is ignored here.
        QFile::copy(dataSourcePath(QStringLiteral("Language/") + name),
            path(QStringLiteral("Language/") + name));
    }
}

} // namespace testsupport
