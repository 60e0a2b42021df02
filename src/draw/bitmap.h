#pragma once

#include "draw/colorref.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A 32-bit pixel buffer with the drawing rules of the classic graphics device interface that the
// visualizers were tuned against:
// - a line paints its start point and every pixel up to, but not including, its end point; where it
//   passes exactly between two pixels it takes the upper one (lines flatter than 45°) or the left
//   one (steeper lines), whichever way it is drawn;
// - a rectangle (x1, y1, x2, y2) paints exactly x1 <= x < x2, y1 <= y < y2;
// - everything drawn is clipped at the edges, so no coordinate can write outside the buffer.
//
// Pixels are ColorRef values, row by row from the top, width() per row. Read as bytes on a
// little-endian machine they are R, G, B, 0: a QImage::Format_RGBX8888 over bits() draws correctly
// onto an opaque RGB32 surface, but Qt keeps the 0 byte as alpha 0 when it converts to a format
// with alpha, so copyToArgb32 is the safe way to show a frame. The pen (colour and position) is
// part of the bitmap's state, as it is of a device context: it stays set between frames.
class Bitmap {
public:
    struct Point {
        int x = 0;
        int y = 0;
        bool operator==(const Point&) const = default;
    };

    Bitmap() = default;
    // A negative size counts as 0: such a bitmap has no pixels and clips everything away.
    Bitmap(int width, int height, ColorRef fill = 0);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool contains(int x, int y) const { return x >= 0 && x < m_width && y >= 0 && y < m_height; }

    // Raw access; the point must lie inside.
    ColorRef pixel(int x, int y) const;
    const ColorRef* scanLine(int y) const;
    ColorRef* scanLine(int y);
    const ColorRef* bits() const { return m_pixels.data(); }
    ColorRef* bits() { return m_pixels.data(); }

    void fill(ColorRef color);
    // Outside the bitmap this does nothing.
    void setPixel(int x, int y, ColorRef color);
    // Paints x1 <= x < x2, y1 <= y < y2 (the pen and brush of one colour); empty when x2 <= x1 or
    // y2 <= y1.
    void fillRect(int x1, int y1, int x2, int y2, ColorRef color);

    ColorRef penColor() const { return m_penColor; }
    void setPenColor(ColorRef color) { m_penColor = color; }
    Point penPosition() const { return m_penPosition; }
    void moveTo(int x, int y) { m_penPosition = { x, y }; }
    // A line from the pen position to (x, y) in the pen colour, one pixel wide; the pen moves
    // there.
    void lineTo(int x, int y);

    // Copies the width × height rectangle of source at (sourceX, sourceY) to (x, y), replacing what
    // is there; what lies outside either bitmap is left out. source may be this bitmap.
    void copyRect(
        int x, int y, const Bitmap& source, int sourceX, int sourceY, int width, int height);
    // Draws source at its own size with its top-left corner at (x, y).
    void draw(int x, int y, const Bitmap& source);

    // Same size and same pixels; the pen is not part of the picture.
    bool operator==(const Bitmap& other) const;

private:
    std::size_t indexOf(int x, int y) const;
    void paintLine(int x1, int y1, int x2, int y2);

    int m_width = 0;
    int m_height = 0;
    std::vector<ColorRef> m_pixels;
    ColorRef m_penColor = 0;
    Point m_penPosition;
};

// Writes the pixels as opaque 0xFFRRGGBB values (the layout of QImage::Format_RGB32 and ARGB32)
// into rows that start rowStride values apart; rowStride must be at least the width.
void copyToArgb32(const Bitmap& bitmap, std::uint32_t* rows, std::ptrdiff_t rowStride);
