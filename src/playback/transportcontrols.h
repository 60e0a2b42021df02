#pragma once

class QLabel;
class QSlider;
class QToolButton;
class QWidget;

// The controls of the main window that the transport drives: the time labels, mute and volume,
// the seek bar, the buttons of the tool bar and the text and place of the now-playing line. The
// window's layout makes them; the transport connects them.
struct TransportControls {
    QLabel* LEGLAB = nullptr; // elapsed time
    QLabel* Label1 = nullptr; // the "|" between the two times
    QLabel* POSLAB = nullptr; // length
    QToolButton* volumeBtn = nullptr;
    QSlider* VOLTRACK = nullptr;
    QSlider* TrackBar = nullptr;
    QToolButton* BackBtn = nullptr;
    QToolButton* PlayBtn = nullptr;
    QToolButton* PauseBtn = nullptr;
    QToolButton* StopBtn = nullptr;
    QToolButton* NextBtn = nullptr;
    QLabel* NameLabel = nullptr; // now-playing line: the transport sets its text and scrolls it
    QWidget* RzPanel = nullptr; // the strip the line scrolls through
};
