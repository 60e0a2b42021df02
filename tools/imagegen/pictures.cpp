/*
 * Draws the player's fixed pictures: title buttons, the application icon, the pointing-hand
 * cursor, two flags, and the icons for music rows and file types. Each public function makes its
 * own transparent canvas and painter; shapes are built as paths in small unit spaces by the
 * helpers here and in canvas, then scaled, filled and outlined. The application icon and the
 * file-type icon change layout with the requested size, and outlines sit on half units so
 * one-pixel lines stay sharp.
 */
#include "pictures.h"

#include "canvas.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

using namespace Palette;

namespace {

QPainterPath rectPath(const QRectF& rect)
{
    QPainterPath path;
    path.addRect(rect);
    return path;
}

QPainterPath roundedRectPath(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Title glyphs as filled shapes, so one rim can be drawn round all of them alike.
QPainterPath titleGlyph(TitleButton button)
{
    switch (button) {
    case TitleButton::Hide: {
        // An arrow: a 2-wide shaft from y 2 to 7, a head pointing down to (8, 10), and a U-shaped
        // tray stroked 1.5 wide beneath it, all united into one path.
        QPainterPath glyph = rectPath(QRectF(7, 2, 2, 5));
        QPainterPath head;
        head.moveTo(4.5, 6.5);
        head.lineTo(11.5, 6.5);
        head.lineTo(8, 10);
        head.closeSubpath();
        QPainterPath tray;
        tray.moveTo(3.5, 9);
        tray.lineTo(3.5, 12.5);
        tray.lineTo(12.5, 12.5);
        tray.lineTo(12.5, 9);
        return glyph.united(head).united(strokeArea(tray, 1.5)).simplified();
    }
    case TitleButton::Minimize:
        // A 10 x 2 bar near the bottom.
        return rectPath(QRectF(3, 10, 10, 2));
    case TitleButton::Close:
        // An 8-unit stepped X from (4, 4), filling 4 to 12 both ways.
        return steppedCross({ 4, 4 }, 8);
    }
    // Reached only for a value outside the enum; an empty path draws nothing.
    return {};
}

void drawHoverBackdrop(QPainter& painter)
{
    QRadialGradient glow(QPointF(8, 8), 8);
    // White fading from alpha 120 at the centre to 80 at three quarters of the radius and to
    // nothing at the 8-unit edge.
    glow.setColorAt(0.0, QColor(255, 255, 255, 120));
    glow.setColorAt(0.75, QColor(255, 255, 255, 80));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(QPointF(8, 8), 8, 8);
}

// The badge of the application icon, drawn in a 256-unit square.
void drawBadge(QPainter& painter, qreal rimWidth)
{
    QLinearGradient fill(QPointF(0, 8), QPointF(0, 248));
    fill.setColorAt(0, QColor(64, 164, 255));
    fill.setColorAt(1, QColor(0, 96, 214));
    painter.setBrush(fill);
    painter.setPen(QPen(accentDark, rimWidth));
    // Shrinking the radius by half the pen width keeps the rim's outer edge 124 units from the
    // centre, 4 units inside the square.
    painter.drawEllipse(QPointF(128, 128), 124 - rimWidth / 2, 124 - rimWidth / 2);
}

// Large sizes: a note with three spectrum bars beside it.
void drawLargeAppIcon(QPainter& painter, int size)
{
    // At 32 pixels a pixel is 8 units, so the rim is max(8, 12) = 12 units; at 128 a pixel is 2
    // units and the rim stays at 8 units.
    const qreal unitsPerPixel = 256.0 / size;
    painter.scale(1 / unitsPerPixel, 1 / unitsPerPixel);
    // The rim stays one and a half pixels wide at the small end and 8 units above.
    drawBadge(painter, std::max(8.0, 1.5 * unitsPerPixel));
    // The stem's right edge lands at 92 + 32 = 124 units.
    painter.fillPath(eighthNote({ 92, 178 }, 32, 23, 118, 16), paper);
    const qreal barLefts[] = { 150, 176, 202 };
    const qreal barTops[] = { 158, 128, 172 };
    for (int bar = 0; bar < 3; ++bar) {
        // Each bar is 18 units wide and ends at y 196; its paper cap, 8 units tall, floats 6 units
        // above the bar's top.
        painter.fillRect(
            QRectF(barLefts[bar], barTops[bar], 18, 196 - barTops[bar]), QColor(190, 226, 255));
        painter.fillRect(QRectF(barLefts[bar], barTops[bar] - 14, 18, 8), paper);
    }
}

// Small sizes: the note alone, placed on whole pixels.
void drawSmallAppIcon(QPainter& painter, int size)
{
    painter.scale(size / 16.0, size / 16.0);
    painter.setPen(QPen(accentDark, 1));
    painter.setBrush(accent);
    // A 7.5 radius with a 1-unit pen centred on it makes the circle's outer edge touch the 16-unit
    // square.
    painter.drawEllipse(QPointF(8, 8), 7.5, 7.5);
    // The stem's right side falls at 6.4 + 2.6 = 9 units, a whole pixel at size 16.
    painter.fillPath(eighthNote({ 6.4, 11.0 }, 2.6, 1.9, 8.0, 1.0), paper);
}

// The hand in its own frame: finger pointing up along -y, fingertip centre at (0, 0).
QPainterPath handShape()
{
    // The finger's corner radius is half its width, so its top is a semicircle centred on the
    // origin; three knuckles step down to the right, the palm spans below them, and a tilted
    // ellipse on the left forms the thumb.
    QPainterPath hand = roundedRectPath(QRectF(-2.6, -2.6, 5.2, 16), 2.6);
    hand = hand.united(roundedRectPath(QRectF(2.0, 8.5, 4.8, 9), 2.4));
    hand = hand.united(roundedRectPath(QRectF(6.4, 9.5, 4.6, 9), 2.3));
    hand = hand.united(roundedRectPath(QRectF(10.6, 10.8, 4.2, 8.5), 2.1));
    hand = hand.united(roundedRectPath(QRectF(-2.6, 13, 17.4, 12), 4));
    hand = hand.united(tiltedEllipse(QPointF(-4.2, 16.5), 2.3, 5.2, -38));
    return hand.simplified();
}

void drawFlagBorder(QPainter& painter, const QRect& field)
{
    painter.setPen(QPen(QColor(0, 0, 0, 70), 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel so the 1-pixel pen covers exactly the field's outermost rows and
    // columns.
    painter.drawRect(QRectF(field).adjusted(0.5, 0.5, -0.5, -0.5));
}

QPainterPath starPath(QPointF centre, qreal outer, qreal angle)
{
    QPainterPath star;
    // Ten vertices alternate between the outer and inner radius, 36 degrees apart, starting
    // straight up for angle 0 since y grows downwards.
    const qreal inner = outer * 0.382;
    for (int point = 0; point < 10; ++point) {
        const qreal radius = point % 2 == 0 ? outer : inner;
        const qreal radians = qDegreesToRadians(angle - 90 + point * 36.0);
        const QPointF at(centre.x() + radius * qCos(radians), centre.y() + radius * qSin(radians));
        if (point == 0)
            star.moveTo(at);
        else
            star.lineTo(at);
    }
    star.closeSubpath();
    return star;
}

// A sheet of paper with its top right corner folded; one pixel outlines at every size.
struct Page {
    QRectF outline;
    qreal fold;
};

Page pageFor(int size)
{
    // The outline sits on half units for sharp one-pixel lines. At size 32 the margin is 4 and the
    // top 1, giving (4.5, 1.5, 23, 29) with fold 8; at 16 the top is 0, giving (2.5, 0.5, 11, 15)
    // with fold 4.
    const qreal margin = size / 8.0;
    const int top = size / 24;
    return { QRectF(margin + 0.5, top + 0.5, size - 2 * margin - 1, size - 2 * top - 1),
        static_cast<qreal>(size / 4) };
}

void drawPage(QPainter& painter, const Page& page)
{
    const QRectF& r = page.outline;
    QPainterPath sheet;
    // The sheet with its top right corner cut along a diagonal from fold units left of the corner
    // to fold units below it.
    sheet.moveTo(r.topLeft());
    sheet.lineTo(r.right() - page.fold, r.top());
    sheet.lineTo(r.right(), r.top() + page.fold);
    sheet.lineTo(r.bottomRight());
    sheet.lineTo(r.bottomLeft());
    sheet.closeSubpath();
    fillOutlined(painter, sheet, paper, QColor(0x6b, 0x7a, 0x8c));

    // The folded flap, the triangle just inside the cut, drawn over the sheet in a lighter
    // blue-grey.
    QPainterPath corner;
    corner.moveTo(r.right() - page.fold, r.top());
    corner.lineTo(r.right() - page.fold, r.top() + page.fold);
    corner.lineTo(r.right(), r.top() + page.fold);
    corner.closeSubpath();
    fillOutlined(painter, corner, QColor(0xdd, 0xe6, 0xf0), QColor(0x6b, 0x7a, 0x8c));
}

}

QImage titleButton(TitleButton button, bool hover)
{
    QImage image = blankImage(16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hover)
        drawHoverBackdrop(painter);
    const QPainterPath glyph = titleGlyph(button);
    // The 2-unit stroke is centred on the outline and the fill covers its inner half, leaving a
    // 1-unit dark rim outside; hover darkens the rim and adds the glow underneath.
    painter.strokePath(glyph, QPen(QColor(0, 40, 96, hover ? 150 : 110), 2));
    painter.fillPath(glyph, paper);
    return image;
}

QImage appIcon(int size)
{
    QImage image = blankImage(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Below 32 pixels the small, note-only layout is used; the badge starts at 32.
    if (size < 32)
        drawSmallAppIcon(painter, size);
    else
        drawLargeAppIcon(painter, size);
    return image;
}

QImage downCursor()
{
    QImage image = blankImage(32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Qt applies the rotation first, so the hand turns about its fingertip, which then lands at
    // (3.6, 3.9); the negative angle leans the finger towards the upper left on screen.
    painter.translate(3.6, 3.9);
    painter.rotate(-28);
    const QPainterPath hand = handShape();
    // Filled before stroking so the outline lies on top; the cuff is drawn last and covers the
    // base of the palm.
    painter.fillPath(hand, paper);
    painter.strokePath(hand, QPen(ink, 1.2));
    // Creases between the curled fingers, so the hand does not read as a mitten.
    QPen crease(ink, 1.0);
    crease.setCapStyle(Qt::RoundCap);
    painter.setPen(crease);
    painter.drawLine(QPointF(2.3, 10.5), QPointF(2.3, 14.0));
    painter.drawLine(QPointF(6.6, 11.5), QPointF(6.6, 14.5));
    painter.drawLine(QPointF(10.8, 12.5), QPointF(10.8, 15.0));
    const QPainterPath cuff = roundedRectPath(QRectF(-1.6, 24.0, 15.6, 5.0), 1.2);
    painter.fillPath(cuff, accent);
    painter.strokePath(cuff, QPen(ink, 1.2));
    return image;
}

QImage chinaFlag()
{
    QImage image = blankImage(16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 16 x 11 field leaves transparent rows above and below it, y 0 to 1 and 13 to 15.
    const QRect field(0, 2, 16, 11);
    painter.fillRect(field, QColor(0xde, 0x29, 0x10));
    const QColor gold(0xff, 0xde, 0x00);
    // One large star with four small ones beside it, each small star turned by its own angle.
    painter.fillPath(starPath(QPointF(3.6, 5.6), 2.6, 0), gold);
    painter.fillPath(starPath(QPointF(7.0, 3.6), 0.95, 20), gold);
    painter.fillPath(starPath(QPointF(8.2, 5.0), 0.95, 45), gold);
    painter.fillPath(starPath(QPointF(8.2, 6.8), 0.95, 0), gold);
    painter.fillPath(starPath(QPointF(7.0, 8.1), 0.95, 20), gold);
    drawFlagBorder(painter, field);
    return image;
}

QImage unitedStatesFlag()
{
    QImage image = blankImage(16);
    QPainter painter(&image);
    const QRect field(0, 2, 16, 11);
    const QColor red(0xb2, 0x22, 0x34);
    // Eleven 1-pixel stripes, red on even indices, so the first and the last are red.
    for (int stripe = 0; stripe < 11; ++stripe)
        painter.fillRect(0, field.top() + stripe, 16, 1, stripe % 2 == 0 ? red : paper);
    // The canton covers stripes 0 to 5 over the left 7 pixels.
    painter.fillRect(0, field.top(), 7, 6, QColor(0x3c, 0x3b, 0x6e));
    const QColor star(255, 255, 255, 200);
    // Odd rows shift one pixel right and the third row rises one pixel: with the field top at 2,
    // dots fall on y 3, 5 and 6, at x 1, 3, 5 or 2, 4, 6, all inside the canton.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            painter.fillRect(
                1 + column * 2 + row % 2, field.top() + 1 + row * 2 - row / 2, 1, 1, star);
    }
    drawFlagBorder(painter, field);
    return image;
}

QImage musicRowIcon(int size)
{
    QImage image = blankImage(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn in 16 units; the stem's right side falls at 6.2 + 2.8 = 9 units.
    painter.scale(size / 16.0, size / 16.0);
    painter.fillPath(eighthNote({ 6.2, 11.5 }, 2.8, 2.1, 9.5, 1.0), accent);
    return image;
}

QImage fileTypeIcon(const QString& label, const QColor& band, int size)
{
    QImage image = blankImage(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const Page page = pageFor(size);
    drawPage(painter, page);

    // Text cells are 1 pixel below 48 and 2 pixels at 48 and above.
    const int pixel = size >= 48 ? 2 : 1;
    // From 32 up the band holds five text rows plus a margin of pixel + 1 above and below: 9
    // pixels at 32 and 16 at 48.
    const int bandHeight = size < 32 ? 4 : 5 * pixel + 2 * (pixel + 1);
    // The band ends size / 24 + size / 8 above the image's bottom; at 32 its top is 32 - 1 - 9 - 4
    // = 18.
    const int bandTop = size - size / 24 - bandHeight - size / 8;
    // The band juts size / 16 left of the page and ends flush with its right outline: at 32 it
    // runs from x 2 to 28.
    const int bandLeft = static_cast<int>(page.outline.left()) - size / 16;
    const int bandRight = static_cast<int>(page.outline.right()) + 1;
    painter.fillRect(QRect(bandLeft, bandTop, bandRight - bandLeft, bandHeight), band);

    // A small note between the top of the page and the band says "sound" at every size.
    const qreal unit = size / 16.0;
    const QPointF head(5.4 * unit, bandTop - 2.2 * unit);
    painter.fillPath(
        eighthNote(head, 1.6 * unit, 1.2 * unit, 4.4 * unit, std::max(1.0, std::round(unit))),
        QColor(0x6b, 0x7a, 0x8c));

    if (size >= 32) {
        const int textWidth = pixelTextWidth(label, pixel);
        // Centred on the band, with the integer division rounding left; "MP3" at 32 is 15 wide, so
        // it starts at (2 + 28 - 15) / 2 = 7, on y 20.
        const QPoint textAt((bandLeft + bandRight - textWidth) / 2, bandTop + pixel + 1);
        drawPixelText(painter, textAt, label, pixel, paper);
    }
    return image;
}
