#pragma once

#include "draw/drawtarget.h"

#include <QImage>
#include <QWidget>

// The drawing surface of the visualization panel. It paints nothing of its own: it shows the
// frames the visualizers copy onto it, and once cleared it is transparent, so the background
// picture beneath shows through. Frames land in an image of the surface's size; what a visualizer
// copies beyond it is cut off. On a screen scaled by a fraction (1.25, 1.5) a frame pixel stays one
// square of whole device pixels, so the frame shows centred and a little smaller than the surface.
//
// GUI thread only.
class PaintBox : public QWidget, public DrawTarget {
    Q_OBJECT

public:
    PaintBox(int width, int height, QWidget* parent = nullptr);

    // Converts the frame's pixels into the image and repaints only the rectangle they cover.
    void copyFrom(const Bitmap& source, int x, int y, int width, int height) override;

    // What the surface shows: opaque where a frame was copied since the last clear, transparent
    // elsewhere.
    const QImage& frameImage() const { return m_image; }
    bool hasFrame() const { return m_hasFrame; }

public slots:
    // Removes the last frame so that the background picture shows.
    void clearFrame();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setCovered(bool covered);

    QImage m_image;
    bool m_hasFrame = false;
};
