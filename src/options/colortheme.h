#pragma once

#include "widgets/bgrcolor.h"

#include <QColor>

#include <vector>

class BalloonPrompt;
class GradientPanel;
class GradientSplitter;
class MenuStyle;
class PaneLook;
class QLabel;
class QSlider;
class QToolButton;
class SettingsFile;
class VisualizationPanel;
struct LibraryControls;
struct TransportControls;

// The main window's controls that the three interface colours reach.
struct ThemeTargets {
    // AddFiles, BackBtn, PlayBtn, PauseBtn, StopBtn, NextBtn and volumeBtn: their hover and
    // pressed highlight starts in the background colour inside a frame of the border colour.
    std::vector<QToolButton*> toolButtons;
    GradientPanel* MainPanel = nullptr;
    QSlider* VOLTRACK = nullptr;
    QSlider* TrackBar = nullptr;
    GradientPanel* Toolbar = nullptr;
    GradientPanel* RzPanel = nullptr;
    BalloonPrompt* Assistant = nullptr;
    // Its handle AdvSplitter is what shows the colour.
    GradientSplitter* PaneSplitter = nullptr;
    VisualizationPanel* PaintPanel = nullptr;
    QLabel* Label1 = nullptr; // the "|" between the two times
    MenuStyle* MenuController = nullptr;
    // The selected playlist's background, and the line under the file pane's rows that follows
    // the main panel's gradient end.
    PaneLook* paneLook = nullptr;
};

// The targets the transport's and the library's controls hold: the seven tool buttons, both
// track bars, Label1, the status strip and the splitter. The window adds the rest.
ThemeTargets themeTargetsOf(const TransportControls& transport, const LibraryControls& library);

// The main window's side of the colour theme: puts the background, border and item-selection
// colours on every control of the main window they reach and stores them. The options dialog
// puts them on its own controls and calls the choose* functions for the window's side.
//
// Functions that write a setting raise IniWriteError when the settings file refuses the write;
// the controls already show the new colour by then. GUI thread only.
class ColorTheme {
public:
    // A tool button's highlight runs from the background colour at its top to this at its bottom.
    static inline const QColor kHighlightEnd = Qt::white;

    // Every target must be set and must outlive the theme, and so must settings. Gives the tool
    // buttons their highlight in the design colours.
    ColorTheme(const ThemeTargets& targets, SettingsFile& settings);

    // Puts the background colour on the tool buttons' highlight, the main panel (and the line
    // under the file rows that follows it), both track bars, the tool bar, the status strip, the
    // application's hints, the balloon prompt and the splitter, in that order; then writes
    // "Color", also when the value came from there.
    void SetColor(int bgr);
    // Puts the border colour on the tool buttons' highlight frame, the main panel's border, the
    // visualization panel's frame and the balloon prompt's border; then writes "FrameColor".
    void SetFlatColor(int bgr);

    // The window's side of a colour chosen in the options dialog. The background goes through
    // SetColor and on to the menus' icon bar; the border through SetFlatColor and on to Label1 and
    // the menus' selection frame; the item-selection colour to the selected playlist, to
    // "ItemSelectColor" and to the end of the menus' selection gradient.
    void chooseBackground(int bgr);
    void chooseBorder(int bgr);
    void chooseItemSelection(int bgr);

    // The first showing's colour steps, which the language step separates: the stored background
    // and border colours, then the stored item-selection colour. A stored 0 is no colour, and the
    // design colour stays.
    void restoreColours();
    void restoreItemSelection();

    // The last step of every showing of the main window: the menus take the main panel's gradient
    // end for their icon bar, the selected playlist's colour for their selection and the main
    // panel's border for the selection frame.
    void applyMenuColours();

    // Each tool button carries its highlight colours as these properties, besides showing them.
    static constexpr const char* kHighlightStartProperty = "selectionColorStart";
    static constexpr const char* kHighlightFrameProperty = "selectionFrameColor";

private:
    void styleToolButtons();

    ThemeTargets m_targets;
    SettingsFile& m_settings;
    QColor m_highlight;
    QColor m_highlightFrame;
};
