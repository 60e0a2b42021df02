#pragma once

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QList>
#include <QString>

// One written file: where it went and the images it holds (several for an .ico).
struct StoredFile {
    QString path; // relative to the repository root
    QByteArray format;
    QList<QImage> images;
    bool lossless = true;
};

// Writes pictures under the repository root and remembers them, so they can be listed in the
// resource file, read back and laid out on the contact sheet. A file whose bytes are unchanged
// is left alone.
class ImageStore {
public:
    explicit ImageStore(const QString& root);

    void savePng(const QString& path, const QImage& image);
    void saveJpeg(const QString& path, const QImage& image, int quality);
    // 24 bits per pixel: the visualization panel copies it into an opaque bitmap.
    void saveBmp(const QString& path, const QImage& image);
    // PNG-compressed entries, largest last; every entry must be at most 256 pixels square.
    void saveIco(const QString& path, const QList<QImage>& images);

    // A <qresource prefix="/"> with every stored file under folder, paths relative to it.
    void saveQrc(const QString& folder, const QString& fileName);

    // Reads every stored file back (all sizes of an .ico, through QImageReader and QIcon) and
    // reports each mismatch on stderr. Returns whether all of them matched.
    bool verify() const;

    const QList<StoredFile>& files() const { return m_files; }
    bool ok() const { return m_writeErrors == 0; }

private:
    void writeBytes(const QString& path, const QByteArray& bytes);
    QByteArray encode(const QImage& image, const char* format, int quality = -1);
    bool verifyFile(const StoredFile& file) const;

    QDir m_root;
    QList<StoredFile> m_files;
    int m_writeErrors = 0;
};
