#pragma once

#include "library/librarycontrols.h"
#include "playback/transportcontrols.h"

class GradientPanel;
class ImageButton;
class QLabel;
class QWidget;
class VisualizationPanel;

// The title strip the window draws in place of a system title bar.
struct TitleStrip {
    QLabel* CAPLAB = nullptr; // "Lurimo "; drags the window
    ImageButton* IDOWN = nullptr; // hide to the tray
    ImageButton* MINIMG = nullptr; // minimise
    ImageButton* CLOSEIMG = nullptr; // exit
};

// Every control of the main window, grouped by the part that drives it.
struct PlayFormLayout {
    GradientPanel* MainPanel = nullptr; // fills the window and carries everything else
    TitleStrip title;
    VisualizationPanel* PaintPanel = nullptr;
    GradientPanel* Toolbar = nullptr;
    TransportControls transport;
    LibraryControls library;
};

// The window's size and its place at every start (moved just enough to fit a smaller screen).
namespace PlayFormGeometry {
constexpr int kClientWidth = 370;
constexpr int kClientHeight = 508;
constexpr int kInitialLeft = 384;
constexpr int kInitialTop = 151;
} // namespace PlayFormGeometry

// Builds the controls of the main window inside window, each with its object name at its place,
// sets the window's name, font, size and position, and puts paintPanel (made by the window with
// what it needs) in its place. Connects nothing. GUI thread only.
PlayFormLayout buildPlayFormLayout(QWidget* window, VisualizationPanel* paintPanel);
