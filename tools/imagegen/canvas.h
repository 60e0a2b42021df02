#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QString>

class QPainter;

// The few colours every picture shares, so the whole set reads as one family.
namespace Palette {
inline const QColor ink { 0x1f, 0x2d, 0x3d };
inline const QColor accent { 0, 128, 255 };
// Thin marks that stand alone (no ink outline) take the darker blue: the light one vanishes on
// the tool bar's gradient.
inline const QColor accentDark { 0, 84, 178 };
inline const QColor accentLight { 0x9c, 0xcf, 0xff };
inline const QColor paper { 255, 255, 255 };
inline const QColor toolBarTop { 91, 173, 255 };
inline const QColor toolBarBottom { 214, 236, 255 };
}

// A transparent ARGB canvas of the given size.
QImage blankImage(int width, int height);
inline QImage blankImage(int size) { return blankImage(size, size); }

// Every glyph is drawn at 16 units; scale 2 gives the @2x image with the same pixel alignment
// (a 1-unit stroke on a half-unit line becomes two whole pixels).
using GlyphFunction = void (*)(QPainter&);
QImage renderGlyph(GlyphFunction draw, int scale);

// Device pixels per unit: 1 for the plain image, 2 for @2x. Arcs that blur at 16 pixels are
// drawn as pixel steps at 1 and as curves above.
qreal pixelScale(const QPainter& painter);

// Makes the area under shape transparent again: the gap that sets a badge apart from the glyph
// behind it, whatever the background.
void clearShape(QPainter& painter, const QPainterPath& shape);

// An X of two-pixel-wide steps filling a size x size square (size even): sharp at 1 unit per
// pixel, where a diagonal stroke would smear.
QPainterPath steppedCross(QPoint topLeft, int size);

// The area a stroke of the given width along line covers, with flat ends.
QPainterPath strokeArea(const QPainterPath& line, qreal width);

// Thin strokes end flat and join mitred so their ends land on pixel edges.
QPen crispPen(const QColor& color, qreal width = 1.0);

// Fills a shape and strokes its outline with the ink colour at 1 unit. Outlines drawn on
// half-unit coordinates stay sharp.
void fillOutlined(QPainter& painter, const QPainterPath& shape, const QColor& fill,
    const QColor& outline = Palette::ink);

// An ellipse turned by angle degrees around its centre: note heads lean.
QPainterPath tiltedEllipse(QPointF centre, qreal radiusX, qreal radiusY, qreal angle);

// A filled eighth note: head centred at head, a stem stemWidth wide whose right side meets the
// head's right edge and rises stemHeight from its centre, and a flag to the right. Put
// head.x() + headRadiusX on a whole pixel to keep the stem sharp.
QPainterPath eighthNote(
    QPointF head, qreal headRadiusX, qreal headRadiusY, qreal stemHeight, qreal stemWidth);

// Text from a 5-row pixel font, one square of pixelSize per lit cell; only the characters the
// pictures need (digits 1 and 3, letters A E M P W).
int pixelTextWidth(const QString& text, int pixelSize);
void drawPixelText(
    QPainter& painter, QPoint topLeft, const QString& text, int pixelSize, const QColor& color);
