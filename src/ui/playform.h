#pragma once

#include "playback/equalizer.h"
#include "ui/playformlayout.h"
#include "widgets/colordialog.h"

#include <QIcon>
#include <QWidget>

#include <memory>

class AddMusic;
class BalloonPrompt;
class ColorTheme;
class FileAssociations;
class TMDForm;
class FilePane;
class FolderSearch;
class MediaRemote;
class MenuStyle;
class PaneLook;
class PlayerTray;
class PlaylistPanes;
class Transport;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class ShowingAndExit;
class WindowDragger;
struct ProgramObjects;

// The player's one main window: a frameless window that draws its own title strip, is dragged by
// its background and hides to the tray. Its controls come from the layout (playformlayout.h) and
// are driven by the parts of their own folders; the window owns the parts and the program-wide
// non-visual pieces (timers, tray, prompts, menu look) and connects the parts to each other.
//
// GUI thread only.
class TPlayForm : public QWidget {
    Q_OBJECT

public:
    // How long the tray balloon naming a loaded playlist stays.
    static constexpr int kListBalloonMs = 3000;

    // Runs FormCreate: starts the audio library first, then builds the window. objects must
    // outlive the window.
    explicit TPlayForm(ProgramObjects& objects, QWidget* parent = nullptr);
    // Runs FormDestroy: releases the audio library.
    ~TPlayForm() override;

    const PlayFormLayout& layout() const { return m_layout; }

    // The parts.
    Transport& transport() const { return *m_transport; }
    FilePane& filePane() const { return *m_filePane; }
    PlaylistPanes& panes() const { return *m_panes; }
    // The options dialog, made at its first opening.
    TMDForm& MDForm();

    // Non-visual parts.
    QTimer* MPTime() const;
    QTimer* TimerPaint() const;
    // The tray icon and its menu are built right after the window is first on screen, or when
    // first asked for.
    QSystemTrayIcon* TrayIcon();
    QMenu* TrayPop();
    BalloonPrompt* Assistant() const { return m_assistant; }
    MenuStyle* MenuController() const { return m_menuStyle; }
    bool WindowShown() const { return m_windowShown; }

    // The balloon prompts: a Yes/No question (true only for Yes) and a Yes/No/Cancel question
    // (the answer code 6, 7 or 2), each pointing at anchor.
    bool AskYesNo(const QString& text, QWidget* anchor);
    int AskYesNoCancel(const QString& text, QWidget* anchor);

    // The file the player was started with, added and played at the first showing.
    void setStartFile(const QString& path);

public slots:
    // Event handlers.
    void CLOSEIMGClick();
    void MINIMGClick();
    void IDOWNClick();
    void About1Click();
    void OPTIONS1Click();
    void Equalizer1Click();

    // A later start asked the player to come forward: restores it from the tray, the task bar or
    // behind other windows.
    void raiseRequested();
    // A later start handed over a file: it goes to the current playlist and plays (userpro).
    void receiveHandOff(const QString& path);

protected:
    // Whether hiding can go to the tray; without a tray the window is minimised instead.
    virtual bool isTrayAvailable() const;
    // The steps run at every showing of the window (showingandexit.h); the first showing
    // restores the last state first.
    virtual void FormShow();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    // The tray balloon naming the playlist that a command loaded.
    void showListBalloon(const QString& title, const QString& text);

private:
    // The menus' captions from the language file of code (SetForm1Lag).
    void applyCaptions(quint8 code);
    VisualizationPanel* makePaintPanel();
    void makeParts();
    void makeShowingSteps();
    void connectTitleStrip();
    void connectParts();
    // Builds the tray icon and its menu at the first call.
    PlayerTray& tray();
    // Puts the player on the session bus for the desktop's media controls: their Raise, Quit and
    // OpenUri do what a hand-off, the exit command and a handed-over file do.
    void startMediaRemote();
    // Hides the window (to the tray, or minimised where there is none) or shows it again, flips
    // the shown flag, switches TimerPaint with it and trims the working set.
    void ToggleWindow(bool& shown);

    ProgramObjects& m_objects;
    Equalizer m_equalizer;
    ColorDialog m_colorDialog;
    bool m_windowShown = true;
    // The window was minimised in place of hiding to a tray that does not exist.
    bool m_minimisedForTray = false;
    bool m_exiting = false;
    QIcon m_rowIcon;
    // The captions were switched from the built-in ones: menus built later take them too.
    bool m_captionsApplied = false;

    PlayFormLayout m_layout;
    FilePane* m_filePane = nullptr;
    Transport* m_transport = nullptr;
    PlaylistPanes* m_panes = nullptr;
    FolderSearch* m_search = nullptr;
    AddMusic* m_addMusic = nullptr;
    PaneLook* m_paneLook = nullptr;
    std::unique_ptr<ColorTheme> m_theme;
    std::unique_ptr<FileAssociations> m_associations;
    TMDForm* m_options = nullptr;
    PlayerTray* m_tray = nullptr;
    BalloonPrompt* m_assistant = nullptr;
    MenuStyle* m_menuStyle = nullptr;
    WindowDragger* m_dragger = nullptr;
    MediaRemote* m_remote = nullptr;
    std::unique_ptr<ShowingAndExit> m_showing;
};
