/*
 * Packs every image onto a grey sheet 1600 pixels wide, each as two identical panels side by side,
 * one on white and one on the tool bar's gradient. A first pass places cells left to right and
 * wraps rows, because the sheet's height is known only once every cell is placed; the second pass
 * draws them. Images up to 64 pixels on their larger side also get a 4x copy beside the original
 * in each panel.
 */
#include "contactsheet.h"

#include "canvas.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int padding = 6;
constexpr int sheetWidth = 1600;
constexpr int zoom = 4;

bool zoomed(const QImage& image) { return std::max(image.width(), image.height()) <= 64; }

QSize panelSize(const QImage& image)
{
    if (!zoomed(image))
        return { image.width() + 2 * padding, image.height() + 2 * padding };
    // Original, gap and 4x copy, with padding at both ends: a 16 x 16 image needs 16 * 5 + 18 = 98
    // by 64 + 12 = 76.
    return { image.width() * (1 + zoom) + 3 * padding, image.height() * zoom + 2 * padding };
}

void drawPanel(QPainter& painter, const QRect& panel, const QImage& image, bool onBlue)
{
    if (onBlue) {
        QLinearGradient toolBar(panel.topLeft(), panel.bottomLeft());
        toolBar.setColorAt(0, Palette::toolBarTop);
        toolBar.setColorAt(1, Palette::toolBarBottom);
        painter.fillRect(panel, toolBar);
    } else {
        painter.fillRect(panel, Qt::white);
    }
    const QPoint origin = panel.topLeft() + QPoint(padding, padding);
    painter.drawImage(origin, image);
    if (zoomed(image)) {
        const QRect large(origin + QPoint(image.width() + padding, 0), image.size() * zoom);
        painter.drawImage(large, image);
    }
}

}

QImage contactSheet(const QList<QImage>& images)
{
    // First pass places the cells, second draws them.
    QList<QRect> cells;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (const QImage& image : images) {
        const QSize panel = panelSize(image);
        // Two panels plus one grey pixel on each side, which shows as a line between neighbouring
        // cells.
        const QSize cell(panel.width() * 2 + 2, panel.height() + 2);
        // The x > 0 test lets a cell wider than the sheet start a row of its own instead of
        // leaving an empty row above it.
        if (x > 0 && x + cell.width() > sheetWidth) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        cells.append(QRect(QPoint(x, y), cell));
        x += cell.width();
        rowHeight = std::max(rowHeight, cell.height());
    }

    QImage sheet(sheetWidth, y + rowHeight, QImage::Format_RGB32);
    sheet.fill(QColor(128, 128, 128));
    QPainter painter(&sheet);
    // Nearest-neighbour scaling keeps every pixel of the 4x copy a sharp block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (qsizetype i = 0; i < images.size(); ++i) {
        const QSize panel = panelSize(images[i]);
        const QPoint at = cells[i].topLeft() + QPoint(1, 1);
        drawPanel(painter, QRect(at, panel), images[i], false);
        drawPanel(painter, QRect(at + QPoint(panel.width(), 0), panel), images[i], true);
    }
    return sheet;
}
