/*
 * Prepares, stores and converts the visualization's background picture. fitted puts any image into
 * a white square bitmap, write saves it as BMP through a save file that replaces the target only
 * on commit, and toBitmap copies the pixels into the drawing library's bitmap one scan line at a
 * time.
 */
#include "backgroundpicture.h"

#include "draw/colorref.h"
#include "vis/fitpicture.h"

#include <QSaveFile>

namespace BackgroundPicture {

QString filePath(const QString& executableFolder)
{
    return executableFolder + QStringLiteral("Images/Background.bmp");
}

QImage fitted(const QImage& picture)
{
    QImage bitmap(kSize, kSize, QImage::Format_RGB32);
    // Filled white first, so any area that FitPicture leaves unpainted stays white.
    bitmap.fill(Qt::white);
    FitPicture(picture, bitmap, kSize, kSize);
    return bitmap;
}

bool write(const QImage& picture, const QString& path, QString& error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    // Qt writes images without alpha as 24-bit BMP.
    const QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
    if (!opaque.save(&file, "BMP")) {
        // A failed save need not set a device error; in that case a fixed message is reported.
        // cancelWriting then discards the temporary file.
        error = file.error() != QFileDevice::NoError ? file.errorString()
                                                     : QStringLiteral("the BMP writer failed");
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

Bitmap toBitmap(const QImage& picture)
{
    // Converting to RGB32 first makes every scan line a run of 32-bit QRgb values, whatever the
    // source format was, so the cast below reads whole pixels. Alpha is dropped here.
    const QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
    Bitmap bitmap(opaque.width(), opaque.height());
    for (int y = 0; y < opaque.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(opaque.constScanLine(y));
        ColorRef* to = bitmap.scanLine(y);
        for (int x = 0; x < opaque.width(); ++x)
            to[x] = colorRefFromArgb(from[x]);
    }
    return bitmap;
}

} // namespace BackgroundPicture
