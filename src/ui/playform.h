#pragma once

#include "playback/equalizer.h"
#include "vis/colordialog.h"

#include <QIcon>
#include <QStringList>
#include <QWidget>

class BalloonPrompt;
class GradientPanel;
class GradientSplitter;
class ImageButton;
class MenuStyle;
class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QSlider;
class QSplitterHandle;
class QSystemTrayIcon;
class QTimer;
class QToolButton;
class QTreeWidget;
class WindowDragger;
struct ProgramObjects;

// The player's one main window: a frameless window that draws its own title strip, is dragged by
// its background, hides to the tray and hosts the controls of the transport, the playlist panes,
// the visualization panel and the now-playing line. It owns those controls and wires them; what
// they do lives in the classes of their own folders. Controls carry the names of the layout as
// object names and are reached through the accessors below.
//
// GUI thread only.
class VisualizationPanel;

class TPlayForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 370;
    static constexpr int kClientHeight = 508;
    static constexpr int kInitialLeft = 384;
    static constexpr int kInitialTop = 151;
    static constexpr int kPaintIntervalMs = 37;
    static constexpr int kProgressIntervalMs = 200;

    // Runs FormCreate: starts the audio library first, then builds the window. objects must
    // outlive the window.
    explicit TPlayForm(ProgramObjects& objects, QWidget* parent = nullptr);
    // Runs FormDestroy: releases the audio library.
    ~TPlayForm() override;

    ProgramObjects& objects() const { return m_objects; }

    // Controls of the layout.
    GradientPanel* MainPanel() const { return m_mainPanel; }
    QLabel* CAPLAB() const { return m_caption; }
    ImageButton* IDOWN() const { return m_hideImage; }
    ImageButton* MINIMG() const { return m_minimiseImage; }
    ImageButton* CLOSEIMG() const { return m_closeImage; }
    VisualizationPanel* PaintPanel() const { return m_paintPanel; }
    QLabel* Background() const;
    QWidget* PaintBox() const;
    QLabel* LEGLAB() const { return m_elapsedLabel; }
    QLabel* Label1() const { return m_timeSeparator; }
    QLabel* POSLAB() const { return m_lengthLabel; }
    QToolButton* volumeBtn() const { return m_volumeButton; }
    QSlider* VOLTRACK() const { return m_volumeTrack; }
    QSlider* TrackBar() const { return m_seekBar; }
    GradientPanel* Toolbar() const { return m_toolbar; }
    QToolButton* AddFiles() const { return m_addFiles; }
    QToolButton* BackBtn() const { return m_backButton; }
    QToolButton* PlayBtn() const { return m_playButton; }
    QToolButton* PauseBtn() const { return m_pauseButton; }
    QToolButton* StopBtn() const { return m_stopButton; }
    QToolButton* NextBtn() const { return m_nextButton; }
    QLabel* VekLabel1() const { return m_linkLabel; }
    QWidget* Panel() const { return m_panel; }
    QListWidget* MusicLists() const { return m_musicLists; }
    GradientSplitter* paneSplitter() const { return m_paneSplitter; }
    QSplitterHandle* AdvSplitter() const;
    QTreeWidget* FileList() const { return m_fileList; }
    GradientPanel* RzPanel() const { return m_statusPanel; }
    QLabel* NameLabel() const { return m_nameLabel; }

    // Non-visual parts.
    QTimer* MPTime() const { return m_progressTimer; }
    QTimer* TimerPaint() const { return m_paintTimer; }
    // The tray icon and its menu are built right after the window is first on screen, or when
    // first asked for.
    QSystemTrayIcon* TrayIcon();
    QMenu* TrayPop();
    BalloonPrompt* Assistant() const { return m_assistant; }
    MenuStyle* MenuController() const { return m_menuStyle; }
    const QIcon& RowIcon() const { return m_rowIcon; }
    bool WindowShown() const { return m_windowShown; }

    // The balloon prompts: a Yes/No question (true only for Yes) and a Yes/No/Cancel question
    // (the answer code 6, 7 or 2), each pointing at anchor.
    bool AskYesNo(const QString& text, QWidget* anchor);
    int AskYesNoCancel(const QString& text, QWidget* anchor);

    // Shows a message from the tray icon; nothing where the desktop has no tray.
    void showTrayMessage(const QString& title, const QString& text, int durationMs);

    // Paths handed over by later starts, oldest first.
    const QStringList& handOffPaths() const { return m_handOffPaths; }

public slots:
    // Event handlers.
    void CLOSEIMGClick();
    void MINIMGClick();
    void IDOWNClick();
    void About1Click();

    // A later start asked the player to come forward: restores it from the tray, the task bar or
    // behind other windows.
    void raiseRequested();
    // A later start handed over a file. Until the music library takes it, the file is played at
    // once, so that the panel has something to show.
    void receiveHandOff(const QString& path);

signals:
    // Emitted by receiveHandOff() for the music library, which adds and plays the file.
    void handOffReceived(const QString& path);

protected:
    // Whether hiding can go to the tray; without a tray the window is minimised instead.
    virtual bool isTrayAvailable() const;
    // The steps run at every showing of the window; the first showing runs its own steps first.
    virtual void FormShow();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildTitleStrip();
    void buildUpperArea();
    void buildToolbar();
    void buildPanes();
    void buildStatusStrip();
    void buildTray();
    // What waits until the window is on screen: the tray and the task bar's icon.
    void afterFirstShowing();
    void playFile(const QString& path);
    // Hides the window (to the tray, or minimised where there is none) or shows it again, flips
    // the shown flag, switches TimerPaint with it and trims the working set.
    void ToggleWindow(bool& shown);

    ProgramObjects& m_objects;
    Equalizer m_equalizer;
    ColorDialog m_colorDialog;
    bool m_firstShow = true;
    bool m_windowShown = true;
    // The window was minimised in place of hiding to a tray that does not exist.
    bool m_minimisedForTray = false;
    bool m_exiting = false;
    QIcon m_rowIcon;
    QStringList m_handOffPaths;

    GradientPanel* m_mainPanel = nullptr;
    QLabel* m_caption = nullptr;
    ImageButton* m_hideImage = nullptr;
    ImageButton* m_minimiseImage = nullptr;
    ImageButton* m_closeImage = nullptr;
    VisualizationPanel* m_paintPanel = nullptr;
    QLabel* m_elapsedLabel = nullptr;
    QLabel* m_timeSeparator = nullptr;
    QLabel* m_lengthLabel = nullptr;
    QToolButton* m_volumeButton = nullptr;
    QSlider* m_volumeTrack = nullptr;
    QSlider* m_seekBar = nullptr;
    GradientPanel* m_toolbar = nullptr;
    QToolButton* m_addFiles = nullptr;
    QToolButton* m_backButton = nullptr;
    QToolButton* m_playButton = nullptr;
    QToolButton* m_pauseButton = nullptr;
    QToolButton* m_stopButton = nullptr;
    QToolButton* m_nextButton = nullptr;
    QLabel* m_linkLabel = nullptr;
    QWidget* m_panel = nullptr;
    GradientSplitter* m_paneSplitter = nullptr;
    QListWidget* m_musicLists = nullptr;
    QTreeWidget* m_fileList = nullptr;
    GradientPanel* m_statusPanel = nullptr;
    QLabel* m_nameLabel = nullptr;

    QTimer* m_progressTimer = nullptr;
    QTimer* m_paintTimer = nullptr;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_trayMenu = nullptr;
    BalloonPrompt* m_assistant = nullptr;
    MenuStyle* m_menuStyle = nullptr;
    WindowDragger* m_dragger = nullptr;
};
