#pragma once

#include <QIcon>
#include <QMenu>

#include <array>

// The visualization panel's right-click menu: the visualization modes, the draw modes, three
// colours and the background picture, with the built-in Chinese captions. The items carry the
// layout's names as object names; the caption switch reaches them through the accessors. A mode
// item is marked with the check-mark picture and carries no other icon.
//
// GUI thread only.
class PaintPop : public QMenu {
    Q_OBJECT

public:
    explicit PaintPop(QWidget* parent = nullptr);

    QAction* Visualyzation1() const { return m_visualization; }
    QAction* Circle1() const { return m_circle; }
    QAction* Oscilloscope1() const { return m_oscilloscope; }
    QAction* Spectrum1() const { return m_spectrum; }
    QAction* Drawmode1() const { return m_drawMode; }
    QAction* Line1() const { return m_line; }
    QAction* Solid1() const { return m_solid; }
    QAction* Pixel1() const { return m_pixel; }
    QAction* Baclcolor1() const { return m_backColor; }
    QAction* Pencolor1() const { return m_penColor; }
    QAction* Peackcolor1() const { return m_peakColor; }
    QAction* Background1() const { return m_backgroundPicture; }

    // Marks the item of the mode (0 circle scope, 1 oscilloscope, 2 spectrum) and unmarks the
    // others; any other number leaves all three unmarked.
    void markVisMode(int mode);
    // The same for the draw modes (0 line, 1 solid, 2 pixel).
    void markDrawMode(int drawMode);

private:
    void mark(const std::array<QAction*, 3>& items, int chosen);

    QIcon m_checkMark;
    QAction* m_visualization = nullptr;
    QAction* m_circle = nullptr;
    QAction* m_oscilloscope = nullptr;
    QAction* m_spectrum = nullptr;
    QAction* m_drawMode = nullptr;
    QAction* m_line = nullptr;
    QAction* m_solid = nullptr;
    QAction* m_pixel = nullptr;
    QAction* m_backColor = nullptr;
    QAction* m_penColor = nullptr;
    QAction* m_peakColor = nullptr;
    QAction* m_backgroundPicture = nullptr;
};
