#pragma once

#include "draw/bitmap.h"
#include "draw/drawtarget.h"

// A DrawTarget that is a bitmap, for drawing off screen (and for looking at what a visualizer
// showed).
class BitmapTarget final : public DrawTarget {
public:
    BitmapTarget(int width, int height, ColorRef fill = 0);

    const Bitmap& bitmap() const { return m_bitmap; }
    Bitmap& bitmap() { return m_bitmap; }

    void copyFrom(const Bitmap& source, int x, int y, int width, int height) override;

private:
    Bitmap m_bitmap;
};
