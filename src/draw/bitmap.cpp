#include "draw/bitmap.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// Wide enough for the products of two 33-bit coordinate differences.
__extension__ typedef __int128 WideInt;

// One axis of a line: where it starts, which way it goes (-1, 0 or 1), how far, and the size of
// the bitmap along it.
struct LineAxis {
    std::int64_t start;
    int step;
    std::int64_t length;
    int size;
};

LineAxis lineAxis(int from, int to, int size)
{
    const std::int64_t delta = std::int64_t { to } - from;
    return { from, delta > 0 ? 1 : (delta < 0 ? -1 : 0), delta < 0 ? -delta : delta, size };
}

// Paints a line along its major axis, one pixel per step, the end point left out. The minor
// coordinate of step i is the ideal line's rounded to the nearest pixel; a tie goes to the smaller
// coordinate (the upper pixel of a flat line, the left one of a steep line), so a line paints the
// same pixels whichever way it is drawn. Only the steps whose major coordinate lies inside the
// bitmap are walked, so a line far outside costs nothing, and each pixel is checked on the minor
// axis before it is painted. A step along an axis moves the pixel index by that axis' unit (1 or
// the row length); the index is kept unsigned so that it may wrap while the line is outside.
void walkLine(const LineAxis& major, const LineAxis& minor, ColorRef* pixels,
    std::uint64_t majorUnit, std::uint64_t minorUnit, ColorRef color)
{
    std::int64_t first = 0;
    std::int64_t last = major.length - 1;
    if (major.step > 0) {
        first = std::max(first, -major.start);
        last = std::min(last, major.size - 1 - major.start);
    } else {
        first = std::max(first, major.start - (major.size - 1));
        last = std::min(last, major.start);
    }
    if (first > last)
        return;

    // The minor offset of step i is floor((2 * minorLength * i + majorLength - bias) /
    // (2 * majorLength)); the bias moves ties towards the smaller coordinate.
    const std::int64_t bias = minor.step >= 0 ? 1 : 0;
    const std::int64_t denominator = 2 * major.length;
    // The first step of a line that starts inside needs no division.
    std::int64_t offset = 0;
    std::int64_t error = major.length - bias;
    if (first > 0) {
        const WideInt numerator = WideInt { 2 } * minor.length * first + major.length - bias;
        offset = static_cast<std::int64_t>(numerator / denominator);
        error = static_cast<std::int64_t>(numerator % denominator);
    }
    const std::int64_t increment = 2 * minor.length;
    std::int64_t minorAt = minor.start + minor.step * offset;

    const auto majorAt = major.start + major.step * first;
    std::uint64_t index = static_cast<std::uint64_t>(majorAt) * majorUnit
        + static_cast<std::uint64_t>(minorAt) * minorUnit;
    const std::uint64_t majorDelta = major.step > 0 ? majorUnit : 0 - majorUnit;
    const std::uint64_t minorDelta = minor.step > 0 ? minorUnit : 0 - minorUnit;
    const auto minorSize = static_cast<std::uint64_t>(minor.size);
    for (std::int64_t steps = last - first + 1; steps > 0; --steps) {
        if (static_cast<std::uint64_t>(minorAt) < minorSize)
            pixels[index] = color;
        index += majorDelta;
        error += increment;
        // Whether the minor coordinate moves is as good as random along a sloped line; selecting
        // instead of branching keeps a mispredicted jump out of every other pixel.
        const bool carry = error >= denominator;
        error -= carry ? denominator : 0;
        minorAt += carry ? minor.step : 0;
        index += carry ? minorDelta : 0;
    }
}

// The part of [start, start + length) that lies within [0, size) on both the source and the
// destination axis.
struct Span {
    int source;
    int destination;
    int length;
};

Span clipSpan(int destination, int source, int length, int destinationSize, int sourceSize)
{
    std::int64_t d = destination;
    std::int64_t s = source;
    std::int64_t n = length;
    const std::int64_t skip = std::max({ std::int64_t { 0 }, -d, -s });
    d += skip;
    s += skip;
    n -= skip;
    n = std::min({ n, destinationSize - d, sourceSize - s });
    if (n <= 0)
        return { 0, 0, 0 };
    return { static_cast<int>(s), static_cast<int>(d), static_cast<int>(n) };
}

} // namespace

Bitmap::Bitmap(int width, int height, ColorRef fill)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), fill)
{
}

std::size_t Bitmap::indexOf(int x, int y) const
{
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width)
        + static_cast<std::size_t>(x);
}

ColorRef Bitmap::pixel(int x, int y) const
{
    assert(contains(x, y));
    return m_pixels[indexOf(x, y)];
}

const ColorRef* Bitmap::scanLine(int y) const
{
    assert(y >= 0 && y < m_height);
    return m_pixels.data() + indexOf(0, y);
}

ColorRef* Bitmap::scanLine(int y)
{
    assert(y >= 0 && y < m_height);
    return m_pixels.data() + indexOf(0, y);
}

void Bitmap::fill(ColorRef color) { std::fill(m_pixels.begin(), m_pixels.end(), color); }

void Bitmap::setPixel(int x, int y, ColorRef color)
{
    if (contains(x, y))
        m_pixels[indexOf(x, y)] = color;
}

void Bitmap::fillRect(int x1, int y1, int x2, int y2, ColorRef color)
{
    const int left = std::max(x1, 0);
    const int top = std::max(y1, 0);
    const int right = std::min(x2, m_width);
    const int bottom = std::min(y2, m_height);
    if (left >= right || top >= bottom)
        return;
    for (int y = top; y < bottom; ++y) {
        ColorRef* row = scanLine(y);
        std::fill(row + left, row + right, color);
    }
}

void Bitmap::lineTo(int x, int y)
{
    paintLine(m_penPosition.x, m_penPosition.y, x, y);
    m_penPosition = { x, y };
}

void Bitmap::paintLine(int x1, int y1, int x2, int y2)
{
    const LineAxis horizontal = lineAxis(x1, x2, m_width);
    const LineAxis vertical = lineAxis(y1, y2, m_height);
    if (horizontal.length == 0 && vertical.length == 0)
        return;
    const auto rowLength = static_cast<std::uint64_t>(m_width);
    if (horizontal.length >= vertical.length)
        walkLine(horizontal, vertical, m_pixels.data(), 1, rowLength, m_penColor);
    else
        walkLine(vertical, horizontal, m_pixels.data(), rowLength, 1, m_penColor);
}

void Bitmap::copyRect(
    int x, int y, const Bitmap& source, int sourceX, int sourceY, int width, int height)
{
    if (&source == this) {
        const Bitmap copy = source;
        copyRect(x, y, copy, sourceX, sourceY, width, height);
        return;
    }
    const Span columns = clipSpan(x, sourceX, width, m_width, source.m_width);
    const Span rows = clipSpan(y, sourceY, height, m_height, source.m_height);
    if (columns.length == 0 || rows.length == 0)
        return;
    for (int row = 0; row < rows.length; ++row) {
        const ColorRef* from = source.scanLine(rows.source + row) + columns.source;
        ColorRef* to = scanLine(rows.destination + row) + columns.destination;
        std::memcpy(to, from, static_cast<std::size_t>(columns.length) * sizeof(ColorRef));
    }
}

void Bitmap::draw(int x, int y, const Bitmap& source)
{
    copyRect(x, y, source, 0, 0, source.m_width, source.m_height);
}

bool Bitmap::operator==(const Bitmap& other) const
{
    return m_width == other.m_width && m_height == other.m_height && m_pixels == other.m_pixels;
}

void copyToArgb32(const Bitmap& bitmap, std::uint32_t* rows, std::ptrdiff_t rowStride)
{
    assert(rowStride >= bitmap.width());
    for (int y = 0; y < bitmap.height(); ++y) {
        const ColorRef* from = bitmap.scanLine(y);
        std::uint32_t* to = rows + y * rowStride;
        for (int x = 0; x < bitmap.width(); ++x)
            to[x] = argbFromColorRef(from[x]);
    }
}
