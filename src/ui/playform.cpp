#include "playform.h"

#include "i18n/languagetexts.h"
#include "platform/memorytrim.h"
#include "playback/engine.h"
#include "ui/balloonprompt.h"
#include "ui/gradientpanel.h"
#include "ui/gradientsplitter.h"
#include "ui/imagebutton.h"
#include "ui/imagelist.h"
#include "ui/menustyle.h"
#include "ui/programobjects.h"
#include "ui/theme.h"
#include "ui/windowdrag.h"
#include "ui/writeerrorbox.h"
#include "vis/paintbox.h"
#include "vis/visualizationpanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QSlider>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>

namespace {

constexpr int kTitleImageSize = 16;
constexpr int kToolButtonHeight = 25;
constexpr int kToolButtonWidth = 30;
constexpr int kAddButtonWidth = 40;
constexpr int kSplitterWidth = 5;
constexpr int kMusicListsWidth = 68;
constexpr int kNameLabelLeft = 4;

QString title() { return QStringLiteral("Lurimo "); }

QFont systemFont(int pointSize, bool bold = false)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

QFont linkFont(const QString& family)
{
    QFont font = family.isEmpty() ? systemFont(8) : QFont(family);
    font.setPixelSize(11);
    font.setUnderline(true);
    return font;
}

template <typename Widget>
Widget* place(Widget* widget, const QString& name, int left, int top, int width, int height)
{
    widget->setObjectName(name);
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel* timeLabel(QWidget* parent, const QString& name, const QString& text, int left, int top)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QToolButton* toolButton(QWidget* parent, const QString& name, int image, int left, int width)
{
    auto* button = new QToolButton(parent);
    place(button, name, left, 2, width, kToolButtonHeight);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    button->setIcon(ImageList::icon(image));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QSlider* trackBar(QWidget* parent, const QString& name, int left, int top, int width, int height)
{
    auto* slider = place(new QSlider(Qt::Horizontal, parent), name, left, top, width, height);
    slider->setFocusPolicy(Qt::NoFocus);
    QPalette palette = slider->palette();
    palette.setColor(QPalette::Highlight, Theme::kFrameColor);
    slider->setPalette(palette);
    return slider;
}

// The application's icon, from every size the resources hold.
QIcon applicationIcon()
{
    QIcon icon;
    const QDir folder(QStringLiteral(":/app"));
    for (const QString& name : folder.entryList(QDir::Files))
        icon.addFile(folder.filePath(name));
    return icon;
}

} // namespace

TPlayForm::TPlayForm(ProgramObjects& objects, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_objects(objects)
    , m_equalizer(objects.settings)
{
    // FormCreate. The audio library comes first: the window is of no use without it.
    InitAudio();
    initImageResources();

    setObjectName(QStringLiteral("PlayForm"));
    setWindowTitle(QStringLiteral("Lurimo"));
    setFont(systemFont(8));
    setFixedSize(kClientWidth, kClientHeight);
    move(kInitialLeft, kInitialTop);

    m_menuStyle = new MenuStyle;
    m_menuStyle->setParent(this);
    m_menuStyle->applyToMenusOf(this);
    m_assistant = new BalloonPrompt(this);
    m_dragger = new WindowDragger(this);

    m_mainPanel = place(
        new GradientPanel(this), QStringLiteral("MainPanel"), 0, 0, kClientWidth, kClientHeight);
    m_mainPanel->setGradientColors(QColor(), Theme::kInterfaceColor);
    m_mainPanel->setFrameColor(Theme::kFrameColor);
    m_dragger->addHandle(m_mainPanel);

    buildTitleStrip();
    buildUpperArea();
    buildToolbar();
    buildPanes();
    buildStatusStrip();

    m_progressTimer = new QTimer(this);
    m_progressTimer->setObjectName(QStringLiteral("MPTime"));
    m_progressTimer->setInterval(kProgressIntervalMs);
    m_paintTimer = new QTimer(this);
    m_paintTimer->setObjectName(QStringLiteral("TimerPaint"));
    m_paintTimer->setInterval(kPaintIntervalMs);
    // Drawing at 37 ms wants the timer to keep its pace, not be bunched with others.
    m_paintTimer->setTimerType(Qt::PreciseTimer);
    connect(m_paintTimer, &QTimer::timeout, m_paintPanel, &VisualizationPanel::TimerPaintTimer);

    // The file pane draws this picture at the start of every row; QIcon reads the file only then.
    m_rowIcon = QIcon(m_objects.executableFolder + QStringLiteral("Images/Icons/Music.ico"));

    // Without a sound device the player still runs, silently, and says so once where it is seen.
    const QString notice = audioNotice();
    if (!notice.isEmpty()) {
        m_nameLabel->setText(notice);
        m_nameLabel->adjustSize();
    }
}

TPlayForm::~TPlayForm()
{
    // FormDestroy.
    m_paintTimer->stop();
    m_progressTimer->stop();
    FreeAudio();
}

void TPlayForm::buildTitleStrip()
{
    m_caption = place(new QLabel(title(), m_mainPanel), QStringLiteral("CAPLAB"), 8, 3, 93, 14);
    m_caption->setFont(systemFont(9, true));
    m_dragger->addHandle(m_caption);

    const auto titleImage = [this](const QString& name, const QString& picture, int left) {
        auto* image = new ImageButton(QStringLiteral(":/title/%1.png").arg(picture),
            QStringLiteral(":/title/%1-hover.png").arg(picture), m_mainPanel);
        return place(image, name, left, 1, kTitleImageSize, kTitleImageSize);
    };
    m_hideImage = titleImage(QStringLiteral("IDOWN"), QStringLiteral("hide"), 308);
    m_minimiseImage = titleImage(QStringLiteral("MINIMG"), QStringLiteral("minimize"), 330);
    m_closeImage = titleImage(QStringLiteral("CLOSEIMG"), QStringLiteral("close"), 352);
    connect(m_hideImage, &ImageButton::clicked, this, &TPlayForm::IDOWNClick);
    connect(m_minimiseImage, &ImageButton::clicked, this, &TPlayForm::MINIMGClick);
    connect(m_closeImage, &ImageButton::clicked, this, &TPlayForm::CLOSEIMGClick);
}

void TPlayForm::buildUpperArea()
{
    m_paintPanel = new VisualizationPanel(
        m_objects.spectrum, m_objects.oscilloscope, m_objects.circleScope, m_objects.settings,
        m_objects.executableFolder, [this] { return m_colorDialog.execute(this); }, m_mainPanel);
    place(m_paintPanel, QStringLiteral("PaintPanel"), 8, 30, 80, 80);

    const QString zero = QStringLiteral("00:00");
    m_elapsedLabel = timeLabel(m_mainPanel, QStringLiteral("LEGLAB"), zero, 107, 52);
    m_timeSeparator
        = timeLabel(m_mainPanel, QStringLiteral("Label1"), QStringLiteral("|"), 148, 52);
    m_lengthLabel = timeLabel(m_mainPanel, QStringLiteral("POSLAB"), zero, 165, 52);

    m_volumeButton = new QToolButton(m_mainPanel);
    place(m_volumeButton, QStringLiteral("volumeBtn"), 208, 48, 21, 21);
    m_volumeButton->setAutoRaise(true);
    m_volumeButton->setIconSize(QSize(16, 16));
    m_volumeButton->setIcon(ImageList::icon(ImageList::kSoundOn));
    m_volumeButton->setFocusPolicy(Qt::NoFocus);

    m_volumeTrack = trackBar(m_mainPanel, QStringLiteral("VOLTRACK"), 235, 48, 133, 21);
    m_volumeTrack->setRange(0, 100);
    m_volumeTrack->setValue(100);
    m_seekBar = trackBar(m_mainPanel, QStringLiteral("TrackBar"), 89, 90, 279, 20);
    m_seekBar->setRange(0, 1);
    m_seekBar->setValue(0);
}

void TPlayForm::buildToolbar()
{
    m_toolbar = place(new GradientPanel(m_mainPanel), QStringLiteral("Toolbar"), 1, 123, 368, 29);
    m_toolbar->setGradientColors(Qt::white, Theme::kInterfaceColor);
    m_toolbar->setFrameVisible(false);

    int left = 4;
    m_addFiles = toolButton(
        m_toolbar, QStringLiteral("AddFiles"), ImageList::kAddFile, left, kAddButtonWidth);
    m_addFiles->setPopupMode(QToolButton::InstantPopup);
    left += kAddButtonWidth;
    const auto next = [this, &left](const QString& name, int image) {
        QToolButton* button = toolButton(m_toolbar, name, image, left, kToolButtonWidth);
        left += kToolButtonWidth;
        return button;
    };
    m_backButton = next(QStringLiteral("BackBtn"), ImageList::kBack);
    m_playButton = next(QStringLiteral("PlayBtn"), ImageList::kPlay);
    m_pauseButton = next(QStringLiteral("PauseBtn"), ImageList::kPause);
    m_stopButton = next(QStringLiteral("StopBtn"), ImageList::kStop);
    m_nextButton = next(QStringLiteral("NextBtn"), ImageList::kNext);

    m_linkLabel = place(new QLabel(QStringLiteral("Lurimo"), m_toolbar),
        QStringLiteral("VekLabel1"), 241, 6, 79, 16);
    m_linkLabel->setFont(linkFont(QStringLiteral("Trebuchet MS")));
    m_linkLabel->setCursor(Qt::PointingHandCursor);
}

void TPlayForm::buildPanes()
{
    m_panel = place(new QWidget(m_mainPanel), QStringLiteral("Panel"), 1, 152, 368, 335);
    m_panel->setAutoFillBackground(true);

    m_paneSplitter = new GradientSplitter(Qt::Horizontal, m_panel);
    m_paneSplitter->setObjectName(QStringLiteral("PaneSplitter"));
    m_paneSplitter->setGeometry(m_panel->rect());
    m_paneSplitter->setHandleWidth(kSplitterWidth);
    m_paneSplitter->setChildrenCollapsible(false);

    m_musicLists = new QListWidget;
    m_musicLists->setObjectName(QStringLiteral("MusicLists"));
    m_musicLists->setFrameShape(QFrame::NoFrame);
    m_fileList = new QTreeWidget;
    m_fileList->setObjectName(QStringLiteral("FileList"));
    m_fileList->setFrameShape(QFrame::NoFrame);
    m_fileList->setColumnCount(4);
    m_fileList->setHeaderHidden(true);
    m_fileList->setRootIsDecorated(false);
    m_fileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_fileList->setIconSize(QSize(16, 16));
    m_fileList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int columnWidths[] = { 190, 70, 60, 26 };
    for (int column = 0; column < 4; ++column)
        m_fileList->setColumnWidth(column, columnWidths[column]);
    m_paneSplitter->addWidget(m_musicLists);
    m_paneSplitter->addWidget(m_fileList);
    m_paneSplitter->setStretchFactor(1, 1);
    m_paneSplitter->setSizes(
        { kMusicListsWidth, m_panel->width() - kMusicListsWidth - kSplitterWidth });
    AdvSplitter()->setObjectName(QStringLiteral("AdvSplitter"));
}

QSplitterHandle* TPlayForm::AdvSplitter() const { return m_paneSplitter->handle(1); }

void TPlayForm::buildStatusStrip()
{
    m_statusPanel
        = place(new GradientPanel(m_mainPanel), QStringLiteral("RzPanel"), 1, 487, 368, 20);
    m_statusPanel->setGradientColors(Qt::white, Theme::kInterfaceColor);
    m_statusPanel->setFrameVisible(false);
    m_nameLabel = new QLabel(m_statusPanel);
    m_nameLabel->setObjectName(QStringLiteral("NameLabel"));
    m_nameLabel->move(kNameLabelLeft, 5);
    m_nameLabel->setFont(linkFont(QString()));
    QPalette palette = m_nameLabel->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    m_nameLabel->setPalette(palette);
    m_nameLabel->setCursor(Qt::PointingHandCursor);
    m_nameLabel->adjustSize();
}

QSystemTrayIcon* TPlayForm::TrayIcon()
{
    buildTray();
    return m_trayIcon;
}

QMenu* TPlayForm::TrayPop()
{
    buildTray();
    return m_trayMenu;
}

void TPlayForm::afterFirstShowing()
{
    buildTray();
    QApplication::setWindowIcon(m_trayIcon->icon());
}

void TPlayForm::buildTray()
{
    if (m_trayIcon)
        return;
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("TrayPop"));
    const auto item = [this](const QString& name, const QString& caption, int image) {
        QAction* action = m_trayMenu->addAction(caption);
        action->setObjectName(name);
        if (image >= 0)
            action->setIcon(ImageList::icon(image));
        return action;
    };
    QAction* hideOrShow
        = item(QStringLiteral("HideOrShow1"), QStringLiteral("显示/隐藏"), ImageList::kShowHide);
    // The chosen play mode carries the check mark; repeat-one is chosen at start.
    item(QStringLiteral("REPLAYONE2"), QStringLiteral("单曲循环"), ImageList::kCheckMark);
    item(QStringLiteral("REPLAYALL2"), QStringLiteral("全部循环"), -1);
    item(QStringLiteral("RandompLay2"), QStringLiteral("随机播放"), -1);
    m_trayMenu->addSeparator()->setObjectName(QStringLiteral("N17"));
    item(QStringLiteral("OPTIONS1"), QStringLiteral("选项..."), ImageList::kOptions);
    QAction* about = item(QStringLiteral("About1"), QStringLiteral("关于..."), ImageList::kAbout);
    QAction* exit = item(QStringLiteral("Exit1"), QStringLiteral("退出"), ImageList::kExit);
    connect(hideOrShow, &QAction::triggered, this, &TPlayForm::IDOWNClick);
    connect(about, &QAction::triggered, this, &TPlayForm::About1Click);
    connect(exit, &QAction::triggered, this, &TPlayForm::CLOSEIMGClick);

    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setObjectName(QStringLiteral("TrayIcon"));
    const QIcon icon = applicationIcon();
    m_trayIcon->setIcon(icon.isNull() ? ImageList::icon(ImageList::kPlay) : icon);
    m_trayIcon->setToolTip(title());
    m_trayIcon->setContextMenu(m_trayMenu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                IDOWNClick();
        });
    if (isTrayAvailable())
        m_trayIcon->show();
}

bool TPlayForm::isTrayAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TPlayForm::showTrayMessage(const QString& title, const QString& text, int durationMs)
{
    buildTray();
    if (m_trayIcon->isVisible())
        m_trayIcon->showMessage(title, text, QSystemTrayIcon::Information, durationMs);
}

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
    std::printf("received: %s\n", path.toLocal8Bit().constData());
    std::fflush(stdout);
    emit handOffReceived(path);
    playFile(path);
}

void TPlayForm::playFile(const QString& path)
{
    StartStream(CurrentStream, path, m_equalizer);
    if (audio::state(CurrentStream) == audio::ActiveState::Playing && m_windowShown)
        m_paintTimer->start();
}

QLabel* TPlayForm::Background() const { return m_paintPanel->background(); }

QWidget* TPlayForm::PaintBox() const { return m_paintPanel->paintBox(); }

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
        QTimer::singleShot(0, this, [this] { afterFirstShowing(); });
        m_paintPanel->showStoredBackground();
        runCommand(this, [this] { m_paintPanel->restoreSettings(); });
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
