/*
 * Supplies the drawing helpers the picture generators share: transparent canvases, rendering of
 * glyphs drawn in a 16-unit square at any integer scale, path builders for crosses, stroke
 * outlines, tilted ellipses and eighth notes, and a tiny pixel font. The path builders return
 * QPainterPaths, mostly simplified, so callers can unite, fill, stroke or clear them freely.
 * pixelTextWidth and drawPixelText share the same cell arithmetic over one fixed glyph table, so a
 * measured label is exactly as wide as the drawn one.
 */
#include "canvas.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>

#include <algorithm>
#include <array>

QImage blankImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // QImage leaves new pixel data uninitialised, so this fill is what makes the canvas
    // transparent.
    image.fill(Qt::transparent);
    return image;
}

QImage renderGlyph(GlyphFunction draw, int scale)
{
    // A scale of 2 gives a 32 x 32 image; the painter's scale lets draw keep working in 16-unit
    // coordinates.
    QImage image = blankImage(16 * scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    draw(painter);
    return image;
}

// The horizontal scale entry of the world transform; it equals pixels per unit only while the
// transform has no rotation.
qreal pixelScale(const QPainter& painter) { return painter.transform().m11(); }

void clearShape(QPainter& painter, const QPainterPath& shape)
{
    const QPainter::CompositionMode mode = painter.compositionMode();
    // Clear writes transparent pixels whatever the brush, so the black fill only marks coverage;
    // the saved mode is restored so later drawing composes normally.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillPath(shape, Qt::black);
    painter.setCompositionMode(mode);
}

QPainterPath steppedCross(QPoint topLeft, int size)
{
    QPainterPath cross;
    for (int row = 0; row < size; ++row) {
        // Distance from the nearer end row, so the two blocks move inward and then back out. With
        // size 8 they sit at x 0 and 6 on row 0 and meet at x 3 on rows 3 and 4.
        const int inset = std::min(row, size - 1 - row);
        cross.addRect(topLeft.x() + inset, topLeft.y() + row, 2, 1);
        cross.addRect(topLeft.x() + size - 2 - inset, topLeft.y() + row, 2, 1);
    }
    // Winding fill keeps the overlapping middle blocks filled where odd-even would punch a hole;
    // simplified then merges every block into one outline.
    cross.setFillRule(Qt::WindingFill);
    return cross.simplified();
}

QPainterPath strokeArea(const QPainterPath& line, qreal width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    // simplified removes the overlaps the stroker leaves at joins, so the area fills evenly and
    // can be united with other shapes.
    return stroker.createStroke(line).simplified();
}

QPen crispPen(const QColor& color, qreal width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void fillOutlined(
    QPainter& painter, const QPainterPath& shape, const QColor& fill, const QColor& outline)
{
    painter.fillPath(shape, fill);
    painter.strokePath(shape, crispPen(outline));
}

QPainterPath tiltedEllipse(QPointF centre, qreal radiusX, qreal radiusY, qreal angle)
{
    QPainterPath ellipse;
    ellipse.addEllipse(QPointF(0, 0), radiusX, radiusY);
    QTransform transform;
    // Qt applies the later rotate to points first, so the ellipse turns about its own centre and
    // is then moved to centre.
    transform.translate(centre.x(), centre.y());
    transform.rotate(angle);
    return transform.map(ellipse);
}

QPainterPath eighthNote(
    QPointF head, qreal headRadiusX, qreal headRadiusY, qreal stemHeight, qreal stemWidth)
{
    QPainterPath note = tiltedEllipse(head, headRadiusX, headRadiusY, -20);
    // The stem's right side lies on the head's right extreme, and the stem runs from the head's
    // centre up by stemHeight.
    const qreal stemRight = head.x() + headRadiusX;
    const qreal stemTop = head.y() - stemHeight;
    QPainterPath stem;
    stem.addRect(QRectF(stemRight - stemWidth, stemTop, stemWidth, stemHeight));
    note = note.united(stem);

    // The flag hangs from the top of the stem and curls back towards it.
    const qreal reach = stemHeight * 0.42;
    QPainterPath flag;
    // With stemHeight 118 the reach is about 49.6: the flag leaves the middle of the stem, puts
    // its tip at stemRight + 39.7, stemTop + 89.2, and rejoins the stem at stemTop + 54.6.
    flag.moveTo(stemRight - stemWidth * 0.5, stemTop);
    flag.cubicTo(stemRight + reach * 0.1, stemTop + reach * 0.9, stemRight + reach * 1.1,
        stemTop + reach * 0.7, stemRight + reach * 0.8, stemTop + reach * 1.8);
    flag.cubicTo(stemRight + reach * 0.7, stemTop + reach * 1.2, stemRight + reach * 0.2,
        stemTop + reach * 1.05, stemRight - stemWidth * 0.5, stemTop + reach * 1.1);
    flag.closeSubpath();
    return note.united(flag).simplified();
}

namespace {

// One glyph, each row a string of '.' and 'X' cells; all rows of a glyph must be the same length,
// since only the first row's length is measured.
struct PixelGlyph {
    char character;
    std::array<const char*, 5> rows;
};

// Drawn for this player: square, five rows, one blank column between characters.
constexpr std::array<PixelGlyph, 7> pixelFont { {
    { '1', { ".X.", "XX.", ".X.", ".X.", "XXX" } },
    { '3', { "XXX.", "...X", ".XX.", "...X", "XXX." } },
    { 'A', { ".XX.", "X..X", "XXXX", "X..X", "X..X" } },
    { 'E', { "XXXX", "X...", "XXX.", "X...", "XXXX" } },
    { 'M', { "X...X", "XX.XX", "X.X.X", "X...X", "X...X" } },
    { 'P', { "XXX.", "X..X", "XXX.", "X...", "X..." } },
    { 'W', { "X...X", "X...X", "X.X.X", "XX.XX", "X...X" } },
} };

const PixelGlyph* findGlyph(QChar character)
{
    // Case-sensitive linear search over seven entries; a character outside the table yields
    // nullptr, and both text functions then skip it without taking any space.
    for (const PixelGlyph& glyph : pixelFont) {
        if (QLatin1Char(glyph.character) == character)
            return &glyph;
    }
    return nullptr;
}

int glyphWidth(const PixelGlyph& glyph) { return static_cast<int>(qstrlen(glyph.rows[0])); }

}

int pixelTextWidth(const QString& text, int pixelSize)
{
    // Each known glyph adds its width plus one gap column, and the final gap is dropped. "MP3" at
    // pixelSize 1 counts 6 + 5 + 5 = 16 cells, so 15 pixels; empty or unknown text gives 0.
    int cells = 0;
    for (QChar character : text) {
        if (const PixelGlyph* glyph = findGlyph(character))
            cells += glyphWidth(*glyph) + 1;
    }
    return cells > 0 ? (cells - 1) * pixelSize : 0;
}

void drawPixelText(
    QPainter& painter, QPoint topLeft, const QString& text, int pixelSize, const QColor& color)
{
    int x = topLeft.x();
    for (QChar character : text) {
        const PixelGlyph* glyph = findGlyph(character);
        if (!glyph)
            continue;
        // Five rows per glyph, matching every entry of the table.
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < glyphWidth(*glyph); ++column) {
                if (glyph->rows[static_cast<std::size_t>(row)][column] == 'X')
                    painter.fillRect(x + column * pixelSize, topLeft.y() + row * pixelSize,
                        pixelSize, pixelSize, color);
            }
        }
        // The same advance pixelTextWidth counts, so drawn text ends where the measurement says it
        // will.
        x += (glyphWidth(*glyph) + 1) * pixelSize;
    }
}
