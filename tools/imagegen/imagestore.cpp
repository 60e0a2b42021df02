/*
 * Encodes pictures in memory, writes their bytes under the root only when they differ, and records
 * each file with the images as actually encoded, so reading back compares against the real input.
 * JPEG and BMP inputs are flattened to RGB32 before both encoding and recording. Encoding and
 * write failures are reported and counted rather than stopping the run, and ok() turns the count
 * into a result. saveQrc and verify work from the recorded list, so each covers only files saved
 * before it is called.
 */
#include "imagestore.h"

#include <QBuffer>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QtEndian>

#include <cstdio>

namespace {

void appendLittleEndian16(QByteArray& bytes, quint16 value)
{
    // Converting first makes the written bytes little-endian on any host, as the ICO headers need.
    const quint16 little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
}

void appendLittleEndian32(QByteArray& bytes, quint32 value)
{
    const quint32 little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
}

void report(const QString& message) { std::fprintf(stderr, "imagegen: %s\n", qPrintable(message)); }

// Compares what was drawn with what was read back. Lossy files only need the right size.
bool sameImage(const QImage& drawn, const QImage& read, bool lossless)
{
    if (drawn.size() != read.size())
        return false;
    if (!lossless)
        return true;
    // Both sides are converted to one format because QImage equality also compares formats, so a
    // difference in format alone does not count as a mismatch.
    const QImage::Format format
        = drawn.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    return drawn.convertToFormat(format) == read.convertToFormat(format);
}

}

ImageStore::ImageStore(const QString& root)
    : m_root(root)
{
}

void ImageStore::savePng(const QString& path, const QImage& image)
{
    writeBytes(path, encode(image, "png"));
    m_files.append({ path, "png", { image }, true });
}

void ImageStore::saveJpeg(const QString& path, const QImage& image, int quality)
{
    // JPEG stores no alpha; the RGB32 copy is what gets recorded, and lossless is false because
    // only the size can be expected back.
    const QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    writeBytes(path, encode(opaque, "jpeg", quality));
    m_files.append({ path, "jpeg", { opaque }, false });
}

void ImageStore::saveBmp(const QString& path, const QImage& image)
{
    // Qt writes 24-bit pixels for an opaque 32-bit image.
    const QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    writeBytes(path, encode(opaque, "bmp"));
    m_files.append({ path, "bmp", { opaque }, true });
}

void ImageStore::saveIco(const QString& path, const QList<QImage>& images)
{
    // ICO layout: a 6-byte header, one 16-byte entry per image, then the payloads. For two images
    // the first payload starts at 6 + 2 * 16 = 38 and the second at 38 plus the first payload's
    // size.
    constexpr quint32 directorySize = 6;
    constexpr quint32 entrySize = 16;
    QList<QByteArray> payloads;
    for (const QImage& image : images)
        payloads.append(encode(image, "png"));

    QByteArray bytes;
    appendLittleEndian16(bytes, 0); // reserved
    appendLittleEndian16(bytes, 1); // 1 = icon
    appendLittleEndian16(bytes, static_cast<quint16>(images.size()));
    quint32 offset = directorySize + entrySize * static_cast<quint32>(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        // A dimension of 256 is stored as 0.
        bytes.append(static_cast<char>(images[i].width() & 0xff));
        bytes.append(static_cast<char>(images[i].height() & 0xff));
        bytes.append('\0'); // no palette
        bytes.append('\0'); // reserved
        // Planes and bit depth are directory fields only; each payload is a complete PNG carrying
        // its own format.
        appendLittleEndian16(bytes, 1); // colour planes
        appendLittleEndian16(bytes, 32); // bits per pixel
        appendLittleEndian32(bytes, static_cast<quint32>(payloads[i].size()));
        appendLittleEndian32(bytes, offset);
        offset += static_cast<quint32>(payloads[i].size());
    }
    // Same order as the directory entries, so each offset computed above points at its own
    // payload.
    for (const QByteArray& payload : payloads)
        bytes.append(payload);

    writeBytes(path, bytes);
    m_files.append({ path, "ico", images, true });
}

void ImageStore::saveQrc(const QString& folder, const QString& fileName)
{
    // Only files under folder are listed, relative to it: src/widgets/images/icons/01.png becomes
    // icons/01.png. The .qrc itself is written but not recorded, so it is neither listed nor
    // verified.
    const QString prefix = folder + QLatin1Char('/');
    QByteArray qrc = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (const StoredFile& file : m_files) {
        if (file.path.startsWith(prefix))
            qrc += "    <file>" + file.path.mid(prefix.size()).toUtf8() + "</file>\n";
    }
    qrc += "</qresource>\n</RCC>\n";
    writeBytes(prefix + fileName, qrc);
}

bool ImageStore::verify() const
{
    bool allMatch = true;
    // verifyFile is called before the && so that every file is checked and reported even after an
    // earlier mismatch.
    for (const StoredFile& file : m_files)
        allMatch = verifyFile(file) && allMatch;
    return allMatch;
}

bool ImageStore::verifyFile(const StoredFile& file) const
{
    const QString absolute = m_root.filePath(file.path);
    QImageReader reader(absolute, file.format);
    QList<QImage> read;
    // One read per recorded image, with jumpToNextImage moving to the next .ico entry; a failed
    // jump or a null image ends the loop, and the count check below reports the shortfall.
    for (int i = 0; i < file.images.size(); ++i) {
        if (i > 0 && !reader.jumpToNextImage())
            break;
        QImage image = reader.read();
        if (image.isNull())
            break;
        read.append(image);
    }
    if (read.size() != file.images.size()) {
        report(QStringLiteral("%1: read %2 of %3 images (%4)")
                   .arg(file.path)
                   .arg(read.size())
                   .arg(file.images.size())
                   .arg(reader.errorString()));
        return false;
    }
    for (qsizetype i = 0; i < read.size(); ++i) {
        if (!sameImage(file.images[i], read[i], file.lossless)) {
            report(QStringLiteral("%1: image %2 reads back different").arg(file.path).arg(i));
            return false;
        }
    }
    if (file.format == "ico") {
        // A second reading path through QIcon, which must offer the exact size of every entry.
        const QList<QSize> available = QIcon(absolute).availableSizes();
        for (const QImage& image : file.images) {
            if (!available.contains(image.size())) {
                report(QStringLiteral("%1: QIcon does not offer %2 x %3")
                           .arg(file.path)
                           .arg(image.width())
                           .arg(image.height()));
                return false;
            }
        }
    }
    return true;
}

void ImageStore::writeBytes(const QString& path, const QByteArray& bytes)
{
    const QString absolute = m_root.filePath(path);
    QFile existing(absolute);
    // An unchanged file is left untouched, keeping its timestamp; a missing file fails to open and
    // falls through to the write.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return;
    // Closed before QSaveFile replaces the same path.
    existing.close();

    // Creates any missing directories between the root and the file.
    m_root.mkpath(QFileInfo(absolute).path());
    // QSaveFile writes to a temporary file and renames it only on commit, so a failed write leaves
    // the previous file intact.
    QSaveFile file(absolute);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        report(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        ++m_writeErrors;
    }
}

QByteArray ImageStore::encode(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // The default quality of -1 keeps each format's own default.
    writer.setQuality(quality);
    // On failure the error is counted, and whatever bytes were produced are still returned and
    // written by the caller.
    if (!writer.write(image)) {
        report(QStringLiteral("cannot encode %1: %2")
                   .arg(QString::fromLatin1(format), writer.errorString()));
        ++m_writeErrors;
    }
    return bytes;
}
