#include "playform.h"

#include "i18n/languagetexts.h"
#include "platform/memorytrim.h"
#include "playback/engine.h"
#include "ui/playertray.h"
#include "ui/programobjects.h"
#include "ui/windowdrag.h"
#include "vis/visualizationpanel.h"
#include "widgets/balloonprompt.h"
#include "widgets/gradientpanel.h"
#include "widgets/imagebutton.h"
#include "widgets/imagelist.h"
#include "widgets/menustyle.h"
#include "widgets/writeerrorbox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTimer>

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

    m_layout = buildPlayFormLayout(this, makePaintPanel());
    connectTitleStrip();

    m_progressTimer = new QTimer(this);
    m_progressTimer->setObjectName(QStringLiteral("MPTime"));
    m_progressTimer->setInterval(kProgressIntervalMs);
    m_paintTimer = new QTimer(this);
    m_paintTimer->setObjectName(QStringLiteral("TimerPaint"));
    m_paintTimer->setInterval(kPaintIntervalMs);
    // Drawing at 37 ms wants the timer to keep its pace, not be bunched with others.
    m_paintTimer->setTimerType(Qt::PreciseTimer);
    connect(
        m_paintTimer, &QTimer::timeout, m_layout.PaintPanel, &VisualizationPanel::TimerPaintTimer);

    connect(m_tray, &PlayerTray::toggleRequested, this, &TPlayForm::IDOWNClick);
    connect(m_tray, &PlayerTray::aboutRequested, this, &TPlayForm::About1Click);
    connect(m_tray, &PlayerTray::exitRequested, this, &TPlayForm::CLOSEIMGClick);

    // The file pane draws this picture at the start of every row; QIcon reads the file only then.
    m_rowIcon = QIcon(m_objects.executableFolder + QStringLiteral("Images/Icons/Music.ico"));

    // Without a sound device the player still runs, silently, and says so once where it is seen.
    const QString notice = audioNotice(output);
    if (!notice.isEmpty()) {
        m_layout.library.NameLabel->setText(notice);
        m_layout.library.NameLabel->adjustSize();
    }
}

TPlayForm::~TPlayForm()
{
    // FormDestroy.
    m_paintTimer->stop();
    m_progressTimer->stop();
    FreeAudio();
}

VisualizationPanel* TPlayForm::makePaintPanel()
{
    return new VisualizationPanel(
        m_objects.spectrum, m_objects.oscilloscope, m_objects.circleScope, m_objects.settings,
        m_objects.executableFolder, [] { return CurrentStream; },
        [this] { return m_colorDialog.execute(this); }, this);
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

QSystemTrayIcon* TPlayForm::TrayIcon()
{
    buildTray();
    return m_tray->TrayIcon();
}

QMenu* TPlayForm::TrayPop()
{
    buildTray();
    return m_tray->TrayPop();
}

void TPlayForm::buildTray() { m_tray->build(isTrayAvailable()); }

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
            buildTray();
            hide();
        } else {
            // Hidden without a tray, the window could never come back: it goes to the task bar.
            m_minimisedForTray = true;
            showMinimized();
        }
        m_paintTimer->stop();
        shown = false;
    } else {
        m_minimisedForTray = false;
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        show();
        raise();
        activateWindow();
        m_paintTimer->start();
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

void TPlayForm::receiveHandOff(const QString& path)
{
    m_handOffPaths.append(path);
    emit handOffReceived(path);
    playFile(path);
}

void TPlayForm::playFile(const QString& path)
{
    StartStream(CurrentStream, path, m_equalizer);
    if (audio::state(CurrentStream) == audio::ActiveState::Playing && m_windowShown)
        m_paintTimer->start();
}

void TPlayForm::About1Click()
{
    const std::optional<AboutText> about = aboutText(m_objects.texts.LagCode);
    if (!about)
        return;
    QMessageBox box(QMessageBox::Information, about->title, about->text, QMessageBox::Ok, this);
    box.exec();
}

void TPlayForm::FormShow()
{
    if (m_firstShow) {
        m_firstShow = false;
        // The tray and the task bar's icon wait until the window is on screen.
        QTimer::singleShot(0, this, [this] {
            buildTray();
            QApplication::setWindowIcon(m_tray->TrayIcon()->icon());
        });
        m_layout.PaintPanel->showStoredBackground();
        runCommand(this, [this] { m_layout.PaintPanel->restoreSettings(); });
        m_equalizer.restoreFromSettings();
    }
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
        m_paintTimer->start();
    }
}
