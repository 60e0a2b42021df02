/*
 * Draws the toolbar glyphs of the main window's image list and pairs each drawing function with
 * its slot in that list. Every glyph paints in a 16-unit square using the shared Palette colours
 * and the canvas helpers, so the caller chooses the painter's scale. Several glyphs test
 * pixelScale and, below 2, use whole-pixel rectangles instead of curves and strokes. Glyphs that
 * use a gap clear it with clearShape before painting the part in front, so the order of those
 * calls decides what stays visible.
 */
#include "toolicons.h"

#include <QPainter>
#include <QPolygonF>

using namespace Palette;

namespace {

QPainterPath polygonPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    path.closeSubpath();
    return path;
}

// A plus sign two units thick centred on centre, arms reaching arm units from it.
void drawPlus(QPainter& painter, QPointF centre, qreal arm, const QColor& color)
{
    // The horizontal and vertical bars are each 2*arm long and 2 thick and overlap in the central
    // 2 x 2 square. For example, centre (8, 9) with arm 3 covers x 5 to 11 at y 8 to 10, and x 7
    // to 9 at y 6 to 12.
    painter.fillRect(QRectF(centre.x() - arm, centre.y() - 1, 2 * arm, 2), color);
    painter.fillRect(QRectF(centre.x() - 1, centre.y() - arm, 2, 2 * arm), color);
}

// Wraps a rectangle as a path so it can be united with other rectangles before clearing, as
// drawBadgePlus does.
QPainterPath rectPath(const QRectF& rect)
{
    QPainterPath path;
    path.addRect(rect);
    return path;
}

// The add icons cut a one-unit gap round their plus so it stays apart from the glyph behind.
void drawBadgePlus(QPainter& painter, QPointF centre)
{
    // The cleared cross is an 8 x 4 bar and a 4 x 8 bar round centre. The plus painted next with
    // arm 3 is 6 x 2 and 2 x 6, which leaves one unit empty on every side.
    clearShape(painter,
        rectPath(QRectF(centre.x() - 4, centre.y() - 2, 8, 4))
            .united(rectPath(QRectF(centre.x() - 2, centre.y() - 4, 4, 8))));
    drawPlus(painter, centre, 3, accent);
}

// Rows of a list, one unit thick; the last row is shorter, as lists usually end.
void drawListRows(QPainter& painter, int rows, qreal right)
{
    // Rows sit 4 units apart from y 2, each with a 2 x 2 accent bullet at x 1 and an ink bar from
    // x 5. With right 14 the bars are 9 wide and the last is 5.4; three rows end at y 12 and four
    // reach y 16.
    for (int row = 0; row < rows; ++row) {
        const qreal width = row == rows - 1 ? (right - 5) * 0.6 : right - 5;
        painter.fillRect(QRectF(1, 2 + row * 4, 2, 2), accent);
        painter.fillRect(QRectF(5, 2 + row * 4, width, 2), ink);
    }
}

QPainterPath speakerPath()
{
    // A box from x 1.5 to 4.5 between y 5.5 and 10.5 flares into a cone whose mouth spans y 1.5 to
    // 14.5 at x 8.5.
    return polygonPath(
        { { 1.5, 5.5 }, { 4.5, 5.5 }, { 8.5, 1.5 }, { 8.5, 14.5 }, { 4.5, 10.5 }, { 1.5, 10.5 } });
}

QPainterPath folderPath()
{
    // The tab runs from x 1.5 to 6 and slopes down to the body top at y 4.5 by x 7.5. The body
    // reaches x 14.5 and y 13.5.
    return polygonPath(
        { { 1.5, 2.5 }, { 6.0, 2.5 }, { 7.5, 4.5 }, { 14.5, 4.5 }, { 14.5, 13.5 }, { 1.5, 13.5 } });
}

// An arrowhead pointing along direction (a unit vector) with its tip at tip.
QPainterPath arrowHead(QPointF tip, QPointF direction, qreal length, qreal halfWidth)
{
    // back lies length units behind the tip, and side is direction turned a quarter turn and
    // scaled to halfWidth. For tip (16, 3.5), direction (1, 0), length 3.5 and halfWidth 3, the
    // base corners are (12.5, 6.5) and (12.5, 0.5).
    const QPointF back = tip - direction * length;
    const QPointF side(-direction.y() * halfWidth, direction.x() * halfWidth);
    return polygonPath({ tip, back + side, back - side });
}

// An arrowhead of whole pixels pointing left (direction -1) or right (1): its widest column is
// base, centred on row, and each next column is one pixel shorter at both ends.
QPainterPath steppedArrowHead(int base, int row, int halfHeight, int direction)
{
    // Column step sits at x base + step*direction and is 2*(halfHeight-step)+1 pixels tall. For
    // base 13, row 3, halfHeight 2 and direction 1, the columns are at x 13, 14 and 15, with
    // heights 5, 3 and 1 starting at y 1, 2 and 3. simplified() merges these touching rectangles
    // into one outline.
    QPainterPath head;
    for (int step = 0; step <= halfHeight; ++step)
        head.addRect(
            base + step * direction, row - halfHeight + step, 1, 2 * (halfHeight - step) + 1);
    head.setFillRule(Qt::WindingFill);
    return head.simplified();
}

// Two arrows chasing each other round a rounded rectangle, the repeat symbol. At 1x the corners
// are single pixels cut off; above they are curves.
void drawLoop(QPainter& painter)
{
    // At this scale the upper run climbs the left side at x 2, turns through the single pixel (3,
    // 4) and runs along y 3 to the right-pointing head based at x 13. The lower run mirrors it
    // down x 13 to the left-pointing head on y 12, whose columns are x 2, 1 and 0.
    if (pixelScale(painter) < 2) {
        painter.fillRect(QRectF(2, 5, 1, 6), ink);
        painter.fillRect(QRectF(3, 4, 1, 1), ink);
        painter.fillRect(QRectF(4, 3, 9, 1), ink);
        painter.fillPath(steppedArrowHead(13, 3, 2, 1), ink);
        painter.fillRect(QRectF(13, 5, 1, 6), ink);
        painter.fillRect(QRectF(12, 11, 1, 1), ink);
        painter.fillRect(QRectF(3, 12, 9, 1), ink);
        painter.fillPath(steppedArrowHead(2, 12, 2, -1), ink);
        return;
    }
    // Each run is one open path: a straight side, a quadratic corner bending 2.5 units, then an
    // edge that ends at x 12.5 or 3.5. Those are exactly where the 3.5-long heads with tips at x
    // 16 and x 0 have their bases.
    QPainterPath upper;
    upper.moveTo(2.5, 10.5);
    upper.lineTo(2.5, 6);
    upper.quadTo(2.5, 3.5, 5, 3.5);
    upper.lineTo(12.5, 3.5);
    QPainterPath lower;
    lower.moveTo(13.5, 5.5);
    lower.lineTo(13.5, 10);
    lower.quadTo(13.5, 12.5, 11, 12.5);
    lower.lineTo(3.5, 12.5);
    painter.strokePath(upper, crispPen(ink));
    painter.strokePath(lower, crispPen(ink));
    painter.fillPath(arrowHead({ 16, 3.5 }, { 1, 0 }, 3.5, 3), ink);
    painter.fillPath(arrowHead({ 0, 12.5 }, { -1, 0 }, 3.5, 3), ink);
}

void drawAddFile(QPainter& painter)
{
    painter.fillPath(eighthNote({ 4.4, 12.0 }, 2.6, 1.9, 10.0, 1.0), ink);
    // The badge comes after the note, so its cleared gap cuts into whatever of the note lies under
    // it.
    drawBadgePlus(painter, { 12, 12 });
}

void drawAddFolder(QPainter& painter)
{
    fillOutlined(painter, folderPath(), accent);
    // The plus is painted in paper over the filled folder and is centred on the body, which spans
    // y 4.5 to 13.5, rather than on the tab.
    drawPlus(painter, { 8, 9 }, 3, paper);
}

void drawBack(QPainter& painter)
{
    // This mirrors drawNext: a 2-unit bar at the left and a triangle pointing left to x 5.5.
    painter.fillRect(QRectF(2, 2, 2, 12), ink);
    fillOutlined(painter, polygonPath({ { 13.5, 2.5 }, { 13.5, 13.5 }, { 5.5, 8 } }), accent);
}

void drawPause(QPainter& painter)
{
    fillOutlined(
        painter, polygonPath({ { 3.5, 2.5 }, { 6.5, 2.5 }, { 6.5, 13.5 }, { 3.5, 13.5 } }), accent);
    fillOutlined(painter,
        polygonPath({ { 9.5, 2.5 }, { 12.5, 2.5 }, { 12.5, 13.5 }, { 9.5, 13.5 } }), accent);
}

void drawNext(QPainter& painter)
{
    painter.fillRect(QRectF(12, 2, 2, 12), ink);
    fillOutlined(painter, polygonPath({ { 2.5, 2.5 }, { 2.5, 13.5 }, { 10.5, 8 } }), accent);
}

void drawPlay(QPainter& painter)
{
    fillOutlined(painter, polygonPath({ { 4.5, 2.5 }, { 4.5, 13.5 }, { 13, 8 } }), accent);
}

void drawNewPlaylist(QPainter& painter)
{
    drawListRows(painter, 3, 14);
    // The cleared badge spans x 8 to 16 at y 10 to 14. It trims the short last row, x 5 to 10.4,
    // from x 8 onward.
    drawBadgePlus(painter, { 12, 12 });
}

void drawStop(QPainter& painter)
{
    fillOutlined(painter,
        polygonPath({ { 3.5, 3.5 }, { 12.5, 3.5 }, { 12.5, 12.5 }, { 3.5, 12.5 } }), accent);
}

void drawSoundOn(QPainter& painter)
{
    painter.fillPath(speakerPath(), ink);
    painter.strokePath(speakerPath(), crispPen(ink));
    if (pixelScale(painter) < 2) {
        // Two stepped brackets: round arcs of one pixel turn to grey smudges at this size.
        painter.fillRect(QRectF(11, 6, 1, 4), accentDark);
        painter.fillRect(QRectF(10, 5, 1, 1), accentDark);
        painter.fillRect(QRectF(10, 10, 1, 1), accentDark);
        painter.fillRect(QRectF(14, 5, 1, 6), accentDark);
        painter.fillRect(QRectF(13, 3, 1, 2), accentDark);
        painter.fillRect(QRectF(13, 11, 1, 2), accentDark);
        return;
    }
    painter.setPen(crispPen(accentDark, 1));
    painter.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree, so each arc starts at -60 degrees and sweeps
    // 120 around the right side. The second, larger box makes the arcs nest.
    painter.drawArc(QRectF(7.5, 5.0, 4.5, 6.0), -60 * 16, 120 * 16);
    painter.drawArc(QRectF(7.0, 2.5, 8.0, 11.0), -60 * 16, 120 * 16);
}

// A cross in a size x size square: pixel steps at 1x, a stroke above.
void drawCross(QPainter& painter, QPoint topLeft, int size, const QColor& color)
{
    // Above 1x, two 1.7-wide diagonals are inset 0.6 from the box corners. For topLeft (10, 5) and
    // size 6, they run from (10.6, 5.6) to (15.4, 10.4) and from (15.4, 5.6) to (10.6, 10.4).
    if (pixelScale(painter) < 2) {
        painter.fillPath(steppedCross(topLeft, size), color);
        return;
    }
    const QRectF box(topLeft, QSizeF(size, size));
    const qreal inset = 0.6;
    painter.setPen(crispPen(color, 1.7));
    painter.drawLine(
        box.topLeft() + QPointF(inset, inset), box.bottomRight() - QPointF(inset, inset));
    painter.drawLine(
        box.topRight() + QPointF(-inset, inset), box.bottomLeft() + QPointF(inset, -inset));
}

void drawMuted(QPainter& painter)
{
    painter.fillPath(speakerPath(), ink);
    painter.strokePath(speakerPath(), crispPen(ink));
    // The cross spans x 10 to 16, to the right of the speaker mouth at x 8.5.
    drawCross(painter, { 10, 5 }, 6, accentDark);
}

void drawDelete(QPainter& painter)
{
    painter.fillRect(QRectF(2, 3, 12, 2), ink);
    painter.strokePath(
        polygonPath({ { 6.5, 3 }, { 6.5, 1.5 }, { 9.5, 1.5 }, { 9.5, 3 } }), crispPen(ink));
    // The body tapers from 9 wide at the top to 7 at the bottom, and the two paper lines painted
    // after it cut slats into it.
    fillOutlined(painter,
        polygonPath({ { 3.5, 5.5 }, { 12.5, 5.5 }, { 11.5, 14.5 }, { 4.5, 14.5 } }), accent);
    painter.fillRect(QRectF(6, 7, 1, 6), paper);
    painter.fillRect(QRectF(9, 7, 1, 6), paper);
}

void drawClearAll(QPainter& painter)
{
    drawListRows(painter, 3, 14);
    QPainterPath gap;
    // The cleared square runs from 9 to 17, past the image edge. The cross drawn from (10, 10)
    // therefore keeps a one-unit margin only on its left and top.
    gap.addRect(QRectF(9, 9, 8, 8));
    clearShape(painter, gap);
    drawCross(painter, { 10, 10 }, 6, accent);
}

void drawEqualizer(QPainter& painter)
{
    // Each column is a 1-unit ink rail from y 1 to 15 with a 4 x 3 knob at its own height. For
    // example, column 8 has its knob across x 6.5 to 10.5 and y 3.5 to 6.5.
    const int columns[] = { 3, 8, 13 };
    const int knobTops[] = { 8, 3, 10 };
    for (int i = 0; i < 3; ++i) {
        painter.fillRect(QRectF(columns[i], 1, 1, 14), ink);
        fillOutlined(painter,
            polygonPath({ { columns[i] - 1.5, knobTops[i] + 0.5 },
                { columns[i] + 2.5, knobTops[i] + 0.5 }, { columns[i] + 2.5, knobTops[i] + 3.5 },
                { columns[i] - 1.5, knobTops[i] + 3.5 } }),
            accent);
    }
}

void drawPlaylist(QPainter& painter) { drawListRows(painter, 4, 15); }

void drawRepeatOne(QPainter& painter)
{
    drawLoop(painter);
    // The digit sits inside the loop; drawRepeatAll is the same loop without it.
    drawPixelText(painter, { 7, 6 }, QStringLiteral("1"), 1, accentDark);
}

void drawRepeatAll(QPainter& painter) { drawLoop(painter); }

// Two crossing arrows; the rising one passes in front, a gap in the other marks the crossing.
void drawRandom(QPainter& painter)
{
    // At 1x the rising line steps one pixel per column from (5, 10) to (11, 4). The falling line
    // steps from (5, 5) to (11, 11) but skips steps 2 and 3, the pixels at x 7 and 8 around the
    // crossing.
    if (pixelScale(painter) < 2) {
        painter.fillRect(QRectF(0, 4, 5, 1), ink);
        painter.fillRect(QRectF(0, 11, 5, 1), ink);
        for (int step = 0; step < 7; ++step) {
            painter.fillRect(QRectF(5 + step, 10 - step, 1, 1), ink);
            if (step < 2 || step > 3)
                painter.fillRect(QRectF(5 + step, 5 + step, 1, 1), ink);
        }
        painter.fillRect(QRectF(12, 4, 1, 1), ink);
        painter.fillRect(QRectF(12, 11, 1, 1), ink);
        painter.fillPath(steppedArrowHead(13, 4, 2, 1), ink);
        painter.fillPath(steppedArrowHead(13, 11, 2, 1), ink);
        return;
    }
    QPainterPath rising;
    rising.moveTo(0, 11.5);
    rising.lineTo(4, 11.5);
    rising.cubicTo(8, 11.5, 8, 4.5, 12.5, 4.5);
    QPainterPath falling;
    falling.moveTo(0, 4.5);
    falling.lineTo(4, 4.5);
    falling.cubicTo(8, 4.5, 8, 11.5, 12.5, 11.5);
    // The falling curve must be stroked first. The 3-wide band cleared along the rising curve then
    // cuts only the falling curve, and the rising curve is stroked over the cleared band.
    painter.strokePath(falling, crispPen(ink));
    clearShape(painter, strokeArea(rising, 3));
    painter.strokePath(rising, crispPen(ink));
    painter.fillPath(arrowHead({ 16, 4.5 }, { 1, 0 }, 3.5, 3), ink);
    painter.fillPath(arrowHead({ 16, 11.5 }, { 1, 0 }, 3.5, 3), ink);
}

void drawOpenFolder(QPainter& painter)
{
    // The paper back flap is painted before the slanted accent front, so the front covers the
    // flap's lower edge at y 7.5.
    fillOutlined(painter,
        polygonPath({ { 1.5, 13.5 }, { 1.5, 2.5 }, { 5.5, 2.5 }, { 7.0, 4.5 }, { 12.5, 4.5 },
            { 12.5, 7.5 }, { 4.5, 7.5 } }),
        paper);
    fillOutlined(painter,
        polygonPath({ { 4.5, 7.5 }, { 15.5, 7.5 }, { 12.5, 13.5 }, { 1.5, 13.5 } }), accent);
}

void drawColour(QPainter& painter)
{
    QPainterPath palette;
    // The thumb hole is subtracted from the ellipse rather than painted, so the background shows
    // through it.
    palette.addEllipse(QRectF(1.5, 2.5, 13, 11));
    QPainterPath thumbHole;
    thumbHole.addEllipse(QPointF(10.5, 10.0), 1.6, 1.6);
    fillOutlined(painter, palette.subtracted(thumbHole), paper);
    painter.fillRect(QRectF(4, 5, 2, 2), accent);
    painter.fillRect(QRectF(8, 4, 2, 2), QColor(0xf0, 0x4a, 0x4a));
    painter.fillRect(QRectF(4, 9, 2, 2), QColor(0xf5, 0xb8, 0x20));
    painter.fillRect(QRectF(11, 6, 2, 2), QColor(0x2e, 0xb0, 0x5c));
}

void drawAbout(QPainter& painter)
{
    QPainterPath circle;
    circle.addEllipse(QPointF(8, 8), 6.5, 6.5);
    fillOutlined(painter, circle, accent);
    painter.fillRect(QRectF(7, 4, 2, 2), paper);
    painter.fillRect(QRectF(7, 7, 2, 5), paper);
}

void drawPicture(QPainter& painter)
{
    fillOutlined(painter,
        polygonPath({ { 1.5, 2.5 }, { 14.5, 2.5 }, { 14.5, 13.5 }, { 1.5, 13.5 } }), paper);
    painter.fillPath(
        polygonPath({ { 2, 13 }, { 6, 7 }, { 9, 10.5 }, { 11, 8.5 }, { 14, 13 } }), accent);
    QPainterPath sun;
    sun.addEllipse(QPointF(10.5, 5.5), 1.5, 1.5);
    painter.fillPath(sun, ink);
}

void drawChosen(QPainter& painter)
{
    QPainterPath check;
    check.moveTo(2.5, 8);
    check.lineTo(6.5, 12);
    check.lineTo(13.5, 4);
    QPen pen = crispPen(accent, 2.4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(check, pen);
}

void drawVisualization(QPainter& painter)
{
    const int heights[] = { 6, 10, 7, 11, 4 };
    for (int bar = 0; bar < 5; ++bar) {
        const int left = 1 + bar * 3;
        const int top = 15 - heights[bar];
        painter.fillRect(QRectF(left, top, 2, heights[bar]), ink);
        painter.fillRect(QRectF(left, top - 2, 2, 1), accent);
    }
}

void drawDrawMode(QPainter& painter)
{
    // save and restore keep the translate and rotate from reaching later drawing on this painter.
    // The pencil is built along the x axis, with the tip at x -8.5. Turning it -45 degrees moves
    // that tip to about (-6, 6) from the centre, down and to the left.
    painter.save();
    painter.translate(8, 8);
    painter.rotate(-45);
    QPainterPath body;
    body.addRect(QRectF(-4.5, -2, 10, 4));
    fillOutlined(painter, body, accent);
    painter.fillRect(QRectF(5.5, -2.5, 2, 5), ink);
    const QPainterPath tip = polygonPath({ { -4.5, -2 }, { -4.5, 2 }, { -8.5, 0 } });
    fillOutlined(painter, tip, paper);
    painter.fillPath(polygonPath({ { -7, -0.8 }, { -7, 0.8 }, { -8.8, 0 } }), ink);
    painter.restore();
}

void drawOptions(QPainter& painter)
{
    QPainterPath gear;
    // Each 2.5 x 4 tooth is built pointing up from the centre, at y -7.5 to -3.5, and is turned in
    // 45-degree steps. It overlaps the radius-5 disc by 1.5, so the union forms one outline before
    // the hole is cut.
    gear.addEllipse(QPointF(8, 8), 5, 5);
    for (int tooth = 0; tooth < 8; ++tooth) {
        QPainterPath toothPath;
        toothPath.addRect(QRectF(-1.25, -7.5, 2.5, 4));
        QTransform turn;
        turn.translate(8, 8);
        turn.rotate(45.0 * tooth);
        gear = gear.united(turn.map(toothPath));
    }
    QPainterPath hole;
    hole.addEllipse(QPointF(8, 8), 2.5, 2.5);
    painter.fillPath(gear.subtracted(hole), ink);
    QPainterPath hub;
    hub.addEllipse(QPointF(8, 8), 1.2, 1.2);
    painter.fillPath(hub, accent);
}

void drawExit(QPainter& painter)
{
    painter.setPen(crispPen(ink, 2));
    painter.setBrush(Qt::NoBrush);
    // The arc starts at 125 degrees and sweeps 290, ending at 55. That leaves a 70-degree opening
    // centred on the top, where the accent bar stands.
    painter.drawArc(QRectF(2.5, 3.0, 11, 11), 125 * 16, 290 * 16);
    painter.fillRect(QRectF(7, 1, 2, 7), accent);
}

void drawShowHide(QPainter& painter)
{
    fillOutlined(painter,
        polygonPath({ { 1.5, 1.5 }, { 12.5, 1.5 }, { 12.5, 10.5 }, { 1.5, 10.5 } }), paper);
    painter.fillRect(QRectF(1, 1, 12, 3), ink);
    // The arrow leaves the window through a gap, so it reads on the frame as well as off it.
    QPainterPath shaft;
    // The shaft ends at 12.5, just past the head's base at about (11.5, 11.5), which lies 5 units
    // back along the diagonal from the tip. The cleared areas are wider than what is painted: a
    // 3.6-wide band against a 1.6 pen, and the head grown by a 2-wide stroke.
    shaft.moveTo(7, 7);
    shaft.lineTo(12.5, 12.5);
    const QPainterPath head = arrowHead({ 15, 15 }, { 0.7071, 0.7071 }, 5, 3);
    clearShape(painter, strokeArea(shaft, 3.6));
    clearShape(painter, strokeArea(head, 2).united(head));
    painter.strokePath(shaft, crispPen(accent, 1.6));
    painter.fillPath(head, accent);
}

}

QList<ToolIcon> toolIcons()
{
    // The entries are in ascending index order, and slots 20 to 24, 29, 30 and 32 have no drawing
    // here.
    return {
        { 0, drawAddFile },
        { 1, drawAddFolder },
        { 2, drawBack },
        { 3, drawPause },
        { 4, drawNext },
        { 5, drawPlay },
        { 6, drawNewPlaylist },
        { 7, drawStop },
        { 8, drawSoundOn },
        { 9, drawMuted },
        { 10, drawDelete },
        { 11, drawClearAll },
        { 12, drawEqualizer },
        { 13, drawPlaylist },
        { 14, drawRepeatOne },
        { 15, drawRepeatAll },
        { 16, drawRandom },
        { 17, drawOpenFolder },
        { 18, drawColour },
        { 19, drawAbout },
        { 25, drawPicture },
        { 26, drawChosen },
        { 27, drawVisualization },
        { 28, drawDrawMode },
        { 31, drawOptions },
        { 33, drawExit },
        { 34, drawShowHide },
    };
}
