#pragma once

#include "draw/bitmap.h"

#include <QImage>
#include <QString>

// The panel's background picture: any picture fitted into a white 80 × 80 bitmap, stored as
// "Images/Background.bmp" beside the executable and read from there at the next start.
namespace BackgroundPicture {

inline constexpr int kSize = 80;

// The stored file under the executable's folder (which ends with "/").
QString filePath(const QString& executableFolder);

// A white kSize × kSize bitmap with the picture fitted into it.
QImage fitted(const QImage& picture);

// Writes the picture as a 24-bit BMP through a temporary file that replaces path only once it is
// complete, so a failed write leaves the old file whole. On failure the reason is put in error.
bool write(const QImage& picture, const QString& path, QString& error);

// The picture as the drawing library's bitmap, opaque, at its own size.
Bitmap toBitmap(const QImage& picture);

} // namespace BackgroundPicture
