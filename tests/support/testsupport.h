#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Shared helpers of the test binaries.
namespace testsupport {

// A file under tests/fixtures.
QString fixturePath(const QString& relative);

// A file under data/ of the source tree (the language files, pictures).
QString dataSourcePath(const QString& relative);

// A whole file's bytes; empty when it cannot be read.
QByteArray readFile(const QString& path);

// Writes bytes as the whole content of the file at path (an empty file when there are none),
// making its folder when missing. True when every byte went out.
[[nodiscard]] bool writeFile(const QString& path, const QByteArray& bytes = {});

// A fresh folder laid out like the player's own: TextFile/ and Language/ exist (empty), as after
// installation without any stored state.
class DataFolder {
public:
    DataFolder();
    QString root() const { return m_dir.path() + u'/'; }
    QString path(const QString& relative) const { return root() + relative; }
    // Copies the shipped language files into Language/.
    void installLanguageFiles() const;

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
