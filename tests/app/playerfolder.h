#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

// A fresh installation of the player in a temporary folder: the binary, its module and the data
// folders copied from the build, so that whatever the player writes beside itself stays with the
// test. The player finds its data by its own path, so it uses these copies.
class PlayerFolder {
public:
    PlayerFolder()
    {
        const QDir built = QFileInfo(QStringLiteral(LURIMO_BINARY)).dir();
        QDirIterator files(built.path(), QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden,
            QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString source = files.next();
            const QString target = m_dir.filePath(built.relativeFilePath(source));
            QDir().mkpath(QFileInfo(target).path());
            m_complete = QFile::copy(source, target) && m_complete;
        }
        QDir(m_dir.path()).mkpath(QStringLiteral("TextFile"));
    }

    bool isValid() const { return m_dir.isValid() && m_complete; }
    QString binary() const
    {
        return m_dir.filePath(QFileInfo(QStringLiteral(LURIMO_BINARY)).fileName());
    }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    bool m_complete = true;
};
