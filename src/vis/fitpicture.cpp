#include "fitpicture.h"

#include <QImage>
#include <QPainter>

#include <cfenv>
#include <cmath>

namespace {

constexpr int kDefaultBoxSide = 100;

// Half-way cases go to the even neighbour, whatever rounding mode the caller left set.
int roundHalfToEven(double value)
{
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(saved);
    return static_cast<int>(rounded);
}

} // namespace

void FitPicture(const QImage& picture, QImage& bitmap, int boxWidth, int boxHeight)
{
    if (picture.width() == 0 || picture.height() == 0)
        return;
    if (boxWidth == 0)
        boxWidth = kDefaultBoxSide;
    if (boxHeight == 0)
        boxHeight = kDefaultBoxSide;

    const double scale = picture.width() < picture.height()
        ? static_cast<double>(picture.height()) / boxHeight
        : static_cast<double>(picture.width()) / boxWidth;
    const double width = std::trunc(picture.width() / scale);
    const double height = std::trunc(picture.height() / scale);
    // Beyond the bitmap nothing would be seen; the limit keeps the conversion to int defined for a
    // tiny picture in a huge box.
    if (width < 1 || height < 1 || width > 1e6 || height > 1e6)
        return;
    const int left = roundHalfToEven(boxWidth / 2.0 - width / 2.0);
    const int top = roundHalfToEven(boxHeight / 2.0 - height / 2.0);

    // Area averaging when shrinking, so a large photo keeps its detail in 80 pixels.
    const QImage scaled = picture.scaled(static_cast<int>(width), static_cast<int>(height),
        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&bitmap);
    painter.drawImage(left, top, scaled);
}
