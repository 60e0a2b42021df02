#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace testsupport {

QString fixturePath(const QString& relative)
{
    return qEnvironmentVariable("LURIMO_FIXTURES") + u'/' + relative;
}

QString dataSourcePath(const QString& relative)
{
    return qEnvironmentVariable("LURIMO_DATA") + u'/' + relative;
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
        QFile::copy(dataSourcePath(QStringLiteral("Language/") + name),
            path(QStringLiteral("Language/") + name));
    }
}

} // namespace testsupport
