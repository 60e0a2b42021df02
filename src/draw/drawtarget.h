#pragma once

class Bitmap;

// Where a visualizer shows its finished frame: the panel implements it over its paint surface, a
// BitmapTarget over a bitmap. A visualizer calls copyFrom once per frame.
class DrawTarget {
public:
    virtual ~DrawTarget() = default;

    // Replaces the target's pixels in the rectangle (x, y, x + width, y + height) with the width ×
    // height pixels at the top-left corner of source; what lies outside the source or the target is
    // left out.
    virtual void copyFrom(const Bitmap& source, int x, int y, int width, int height) = 0;

protected:
    DrawTarget() = default;
    DrawTarget(const DrawTarget&) = default;
    DrawTarget& operator=(const DrawTarget&) = default;
};
