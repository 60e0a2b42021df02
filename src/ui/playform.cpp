#include "playform.h"

#include "i18n/languagetexts.h"
#include "library/addmusic.h"
#include "library/filepane.h"
#include "library/filerows.h"
#include "library/foldersearch.h"
#include "library/nowplayingline.h"
#include "library/panelook.h"
#include "library/playlistpanes.h"
#include "options/colortheme.h"
#include "options/desktopfileassociations.h"
#include "options/mdform.h"
#include "platform/memorytrim.h"
#include "playback/engine.h"
#include "playback/transport.h"
#include "remote/mediaremote.h"
#include "remote/mediaremotetransport.h"
#include "remote/mprisbus.h"
#include "ui/playertray.h"
#include "ui/programobjects.h"
#include "ui/showingandexit.h"
#include "ui/windowdrag.h"
#include "vis/visualizationpanel.h"
#include "widgets/balloonprompt.h"
#include "widgets/captions.h"
#include "widgets/gradientpanel.h"
#include "widgets/imagebutton.h"
#include "widgets/imagelist.h"
#include "widgets/menustyle.h"
#include "widgets/theme.h"
#include "widgets/veklabel.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>

TPlayForm::TPlayForm(ProgramObjects& objects, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_objects(objects)
    , m_equalizer(objects.settings)
{
    // FormCreate. The audio library comes first: the window is of no use without it.
    const AudioOutput output = InitAudio();
    initImageResources();
    setWindowTitle(QStringLiteral("Lurimo"));

    m_menuStyle = new MenuStyle;
    m_menuStyle->setParent(this);
    m_menuStyle->applyToMenusOf(this);
    m_assistant = new BalloonPrompt(this);
    m_tray = new PlayerTray(this);

    // The file pane draws this picture at the start of every row; QIcon reads the file only then.
    m_rowIcon = QIcon(m_objects.executableFolder + QStringLiteral("Images/Icons/Music.ico"));

    m_layout = buildPlayFormLayout(this, makePaintPanel());
    makeParts();
    makeShowingSteps();
    connectTitleStrip();
    connectParts();

    // Without a sound device the player still runs, silently, and says so once where it is seen.
    const QString notice = audioNotice(output);
    if (!notice.isEmpty()) {
        m_layout.library.NameLabel->setText(notice);
        m_layout.library.NameLabel->adjustSize();
    }
}

TPlayForm::~TPlayForm()
{
    // FormDestroy. The parts go before the audio library: a row load's workers measure files.
    TimerPaint()->stop();
    MPTime()->stop();
    // The dialog refers to the theme and the associations, which go with the window's members.
    delete m_options;
    delete m_addMusic;
    delete m_search;
    delete m_panes;
    delete m_remote;
    delete m_transport;
    delete m_filePane;
    FreeAudio();
}

QTimer* TPlayForm::MPTime() const { return m_transport->MPTime(); }

QTimer* TPlayForm::TimerPaint() const { return m_transport->TimerPaint(); }

VisualizationPanel* TPlayForm::makePaintPanel()
{
    return new VisualizationPanel(
        m_objects.spectrum, m_objects.oscilloscope, m_objects.circleScope, m_objects.settings,
        m_objects.executableFolder, [] { return CurrentStream; },
        [this] { return m_colorDialog.execute(this); }, this);
}

void TPlayForm::makeParts()
{
    const LibraryControls& library = m_layout.library;
    m_filePane = new FilePane(library.FileList, m_objects.playlists, MeasureRow, this);
    m_paneLook = new PaneLook(library.MusicLists, library.FileList, m_rowIcon, this);
    m_transport
        = new Transport(m_layout.transport, *m_filePane, m_equalizer, m_objects.texts, this);
    m_panes = new PlaylistPanes(library.MusicLists, *m_filePane, m_objects.playlists,
        m_objects.settings, m_objects.texts, this, this);
    m_search = new FolderSearch(this);
    m_addMusic = new AddMusic(library.AddFiles, *m_filePane, *m_panes, m_objects.playlists,
        *m_search, *m_assistant, m_objects.texts, m_layout.Toolbar, this, this);
    ThemeTargets targets = themeTargetsOf(m_layout.transport, library);
    targets.MainPanel = m_layout.MainPanel;
    targets.Toolbar = m_layout.Toolbar;
    targets.PaintPanel = m_layout.PaintPanel;
    targets.Assistant = m_assistant;
    targets.MenuController = m_menuStyle;
    targets.paneLook = m_paneLook;
    m_theme = std::make_unique<ColorTheme>(targets, m_objects.settings);
    // The balloon names the length of the file on the line, not of the stream last opened.
    new NowPlayingLine(
        library.NameLabel, library.RzPanel, m_objects.texts,
        [](const QString& path) { return ProbeLengthText(path).value_or(QString()); }, this);
}

void TPlayForm::makeShowingSteps()
{
    m_showing = std::make_unique<ShowingAndExit>(*this,
        ShowingAndExit::Parts {
            m_objects, m_layout.PaintPanel, *m_panes, m_equalizer, *m_theme, *m_addMusic },
        ShowingAndExit::WindowSteps { [this](quint8 code) { applyCaptions(code); },
            [this]() -> PlayerTray& { return tray(); }, [this] { startMediaRemote(); } });
}

void TPlayForm::setStartFile(const QString& path) { m_showing->setStartFile(path); }

void TPlayForm::connectParts()
{
    VisualizationPanel* panel = m_layout.PaintPanel;
    connect(TimerPaint(), &QTimer::timeout, panel, &VisualizationPanel::TimerPaintTimer);
    connect(m_transport, &Transport::frameCleared, panel, &VisualizationPanel::clearFrame);

    connect(m_filePane, &FilePane::rowActivated, m_transport, &Transport::FileListDblClick);
    connect(m_panes->PlayM1(), &QAction::triggered, m_transport, &Transport::FileListDblClick);
    connect(m_filePane, &FilePane::rowAddedToPlay, m_transport, &Transport::playAddedRow);
    m_transport->addModeItems(m_panes->REPLAYONE(), m_panes->REPLAYALL(), m_panes->RandompLay());
    // A load or a removal may take away the row queued to follow the playing one.
    const QAbstractItemModel* rowModel = m_filePane->FileList()->model();
    connect(rowModel, &QAbstractItemModel::rowsRemoved, m_transport, &Transport::rowsChanged);
    connect(rowModel, &QAbstractItemModel::modelReset, m_transport, &Transport::rowsChanged);

    connect(m_panes, &PlaylistPanes::listLoading, panel, &VisualizationPanel::clearFrame);
    connect(m_panes, &PlaylistPanes::listLoading, m_transport, &Transport::showIdleLength);
    connect(m_panes, &PlaylistPanes::stopRequested, m_transport, &Transport::StopBtnClick);
    connect(m_panes, &PlaylistPanes::trayMessageRequested, this, &TPlayForm::showListBalloon);
    connect(m_panes->Equalizer1(), &QAction::triggered, this, &TPlayForm::Equalizer1Click);
    connect(m_panes->AddFile2(), &QAction::triggered, m_addMusic, &AddMusic::AddFileClick);
    connect(m_panes->AddFolder2(), &QAction::triggered, m_addMusic, &AddMusic::AddFolder1Click);

    connect(m_tray, &PlayerTray::toggleRequested, this, &TPlayForm::IDOWNClick);
    connect(m_tray, &PlayerTray::aboutRequested, this, &TPlayForm::About1Click);
    connect(m_tray, &PlayerTray::exitRequested, this, &TPlayForm::CLOSEIMGClick);
}

void TPlayForm::connectTitleStrip()
{
    m_dragger = new WindowDragger(this);
    m_dragger->addHandle(m_layout.MainPanel);
    m_dragger->addHandle(m_layout.title.CAPLAB);
    connect(m_layout.title.IDOWN, &ImageButton::clicked, this, &TPlayForm::IDOWNClick);
    connect(m_layout.title.MINIMG, &ImageButton::clicked, this, &TPlayForm::MINIMGClick);
    connect(m_layout.title.CLOSEIMG, &ImageButton::clicked, this, &TPlayForm::CLOSEIMGClick);
}

QSystemTrayIcon* TPlayForm::TrayIcon() { return tray().TrayIcon(); }

QMenu* TPlayForm::TrayPop() { return tray().TrayPop(); }

PlayerTray& TPlayForm::tray()
{
    if (m_tray->isBuilt())
        return *m_tray;
    m_tray->build(isTrayAvailable());
    m_transport->addModeItems(m_tray->REPLAYONE2(), m_tray->REPLAYALL2(), m_tray->RandompLay2());
    connect(m_tray->OPTIONS1(), &QAction::triggered, this, &TPlayForm::OPTIONS1Click);
    // The tray menu is built after the captions may have been switched.
    if (m_captionsApplied)
        applyCaptions(m_objects.texts.LagCode);
    return *m_tray;
}

void TPlayForm::showListBalloon(const QString& title, const QString& text)
{
    tray().showMessage(title, text, kListBalloonMs);
}

bool TPlayForm::isTrayAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool TPlayForm::AskYesNo(const QString& text, QWidget* anchor)
{
    return m_assistant->ask(text, BalloonWindow::Buttons::YesNo, anchor) == kAnswerYes;
}

int TPlayForm::AskYesNoCancel(const QString& text, QWidget* anchor)
{
    return m_assistant->ask(text, BalloonWindow::Buttons::YesNoCancel, anchor);
}

void TPlayForm::CLOSEIMGClick()
{
    if (!m_showing->confirmExit())
        return;
    m_exiting = true;
    // exit() rather than quit(): quit() would first ask every window to close, which comes back
    // here through closeEvent().
    QCoreApplication::exit(0);
}

void TPlayForm::MINIMGClick() { showMinimized(); }

void TPlayForm::IDOWNClick() { ToggleWindow(m_windowShown); }

void TPlayForm::ToggleWindow(bool& shown)
{
    if (shown) {
        if (isTrayAvailable()) {
            // The way back must be there before the window goes.
            tray();
            hide();
        } else {
            // Hidden without a tray, the window could never come back: it goes to the task bar.
            m_minimisedForTray = true;
            showMinimized();
        }
        TimerPaint()->stop();
        shown = false;
    } else {
        m_minimisedForTray = false;
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        show();
        raise();
        activateWindow();
        TimerPaint()->start();
        shown = true;
    }
    TrimWorkingSet();
}

void TPlayForm::raiseRequested()
{
    if (!m_windowShown) {
        ToggleWindow(m_windowShown);
        return;
    }
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void TPlayForm::receiveHandOff(const QString& path) { m_addMusic->userpro(path); }

TMDForm& TPlayForm::MDForm()
{
    if (m_options)
        return *m_options;
    // Made at the first opening rather than at start-up: it takes its state from the settings
    // file when it is made, so nothing differs but the start's time.
    m_associations = std::make_unique<DesktopFileAssociations>();
    m_options = new TMDForm(
        m_objects.settings, m_objects.texts, m_equalizer, *m_associations, *m_theme,
        [this] { return m_colorDialog.execute(this); }, this);
    connect(m_options, &TMDForm::languageChosen, this, [this](quint8 code) {
        applyCaptions(code);
        SetDlgLag(m_options, m_objects.texts, code, this);
    });
    connect(m_options, &TMDForm::englishCaptionsWanted, this,
        [this] { SetDlgLag(m_options, m_objects.texts, kEnglish, this); });
    return *m_options;
}

void TPlayForm::OPTIONS1Click() { MDForm().OPTIONS1Click(); }

void TPlayForm::Equalizer1Click() { MDForm().Equalizer1Click(); }

void TPlayForm::applyCaptions(quint8 code)
{
    SetForm1Lag(this, m_objects.texts, code);
    m_captionsApplied = true;
}

void TPlayForm::About1Click()
{
    const std::optional<AboutText> about = aboutText(m_objects.texts.LagCode);
    if (!about)
        return;
    QMessageBox box(QMessageBox::Information, about->title, about->text, QMessageBox::Ok, this);
    box.exec();
}

void TPlayForm::FormShow() { m_showing->FormShow(); }

void TPlayForm::startMediaRemote()
{
    m_remote = makeTransportRemote(*m_transport, this);
    connect(m_remote, &MediaRemote::raiseRequested, this, &TPlayForm::raiseRequested);
    connect(m_remote, &MediaRemote::quitRequested, this, &TPlayForm::CLOSEIMGClick);
    connect(m_remote, &MediaRemote::openRequested, m_addMusic, &AddMusic::userpro);
    registerMediaRemote(*m_remote);
}

void TPlayForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Restoring from the task bar is not a showing of the window; only show() is.
    if (!event->spontaneous())
        FormShow();
}

void TPlayForm::closeEvent(QCloseEvent* event)
{
    if (m_exiting) {
        event->accept();
        return;
    }
    // Closed by the desktop (a key or the task bar): that is the exit command too.
    event->ignore();
    CLOSEIMGClick();
}

void TPlayForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Restored through the task bar after being minimised in place of the tray: shown again.
    if (event->type() == QEvent::WindowStateChange && m_minimisedForTray && !isMinimized()) {
        m_minimisedForTray = false;
        m_windowShown = true;
        TimerPaint()->start();
    }
}
