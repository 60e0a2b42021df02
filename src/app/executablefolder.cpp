/*
 * Gives the running binary's folder, ending in "/", from the /proc/self/exe link or, when that
 * link cannot be read, from argv0 taken against the current folder.
 */
#include "executablefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString executableFolder(const char* argv0)
{
    QString binary = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (binary.isEmpty() && argv0)
        binary = QDir::current().absoluteFilePath(QFile::decodeName(argv0));
    QString folder = QFileInfo(binary).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}
