/*
 * Holds frames in its own Bitmap; copyFrom clips through copyRect, always reading from the
 * source's top-left corner.
 */
#include "draw/bitmaptarget.h"

BitmapTarget::BitmapTarget(int width, int height, ColorRef fill)
    : m_bitmap(width, height, fill)
{
}

void BitmapTarget::copyFrom(const Bitmap& source, int x, int y, int width, int height)
{
    m_bitmap.copyRect(x, y, source, 0, 0, width, height);
}
