#pragma once

#include <QString>

#include <functional>
#include <future>

class AddMusic;
class ColorTheme;
class Equalizer;
class PlayerTray;
class PlaylistPanes;
class TPlayForm;
class VisualizationPanel;
struct ProgramObjects;

// What the main window's showing and its exit command do, as lists of steps: one function per
// phase, each running its steps in their order. The player keeps no file of its last state, so the
// first showing rebuilds what the user saw last from the settings file, the playlist file and the
// background picture; what it restores grows here rather than in the window.
//
// GUI thread only.
class ShowingAndExit {
public:
    // The parts whose state the steps restore. They must outlive this.
    struct Parts {
        ProgramObjects& objects;
        VisualizationPanel* PaintPanel;
        PlaylistPanes& panes;
        Equalizer& equalizer;
        ColorTheme& theme;
        AddMusic& addMusic;
    };
    // The steps that are the window's own.
    struct WindowSteps {
        // Puts the captions of a language on the window's menus.
        std::function<void(quint8 code)> applyCaptions;
        // The tray icon and its menu, built at the first call.
        std::function<PlayerTray&()> tray;
        // Puts the player on the session bus for the desktop's media controls.
        std::function<void()> startMediaRemote;
    };

    // How long the tray balloon naming the start playlist stays.
    static constexpr int kStartBalloonMs = 10000;

    ShowingAndExit(TPlayForm& window, const Parts& parts, WindowSteps windowSteps);

    // The file the player was started with, added and played at the first showing.
    void setStartFile(const QString& path) { m_startFile = path; }

    // At every showing of the window; the first restores the last state before.
    void FormShow();
    // The exit command's question whether the playlist on show is to be the next start's: false
    // when the user cancels and the player is to keep running.
    bool confirmExit();

private:
    // While the window shows for the first time: the picture, the playlist, the visualization,
    // the equalizer, the colours and the language.
    void restoreLastState();
    // Once the window's first picture is on screen: the start file, the tray and its balloon, the
    // media controls.
    void finishFirstShowing();
    void everyShowing();

    TPlayForm& m_window;
    Parts m_parts;
    WindowSteps m_windowSteps;
    bool m_firstShow = true;
    QString m_startFile;
    // The decoders loading beside the first showing when there is a start file.
    std::future<void> m_decoders;
};
