#include "showingandexit.h"

#include "i18n/languagetexts.h"
#include "library/addmusic.h"
#include "library/playlistpanes.h"
#include "options/colortheme.h"
#include "platform/memorytrim.h"
#include "playback/engine.h"
#include "playback/equalizer.h"
#include "settings/settingsfile.h"
#include "ui/playertray.h"
#include "ui/playform.h"
#include "ui/programobjects.h"
#include "vis/visualizationpanel.h"
#include "widgets/balloonprompt.h"
#include "widgets/firstexposure.h"
#include "widgets/writeerrorbox.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include <utility>

ShowingAndExit::ShowingAndExit(TPlayForm& window, const Parts& parts, WindowSteps windowSteps)
    : m_window(window)
    , m_parts(parts)
    , m_windowSteps(std::move(windowSteps))
{
}

void ShowingAndExit::FormShow()
{
    if (m_firstShow)
        restoreLastState();
    everyShowing();
}

void ShowingAndExit::restoreLastState()
{
    SettingsFile& settings = m_parts.objects.settings;
    LanguageTexts& texts = m_parts.objects.texts;
    m_parts.PaintPanel->showStoredBackground();
    m_firstShow = false;
    m_parts.panes.ShowMusicList(settings.ReadString(SettingsKeys::kListName));
    // The visualization's colours are written back as they are restored; a refused write ends
    // that step only.
    runCommand(&m_window, [this] { m_parts.PaintPanel->restoreSettings(); });
    m_parts.equalizer.restoreFromSettings();
    runCommand(&m_window, [this] { m_parts.theme.restoreColours(); });
    texts.LagCode = static_cast<quint8>(settings.ReadInteger(SettingsKeys::kLanguage));
    // Chinese is built in; only English replaces the captions at start.
    if (texts.LagCode == kEnglish)
        m_windowSteps.applyCaptions(texts.LagCode);
    m_parts.theme.restoreItemSelection();
    // A start file of a kind that the library does not decode itself needs the decoder module,
    // whose libraries take longer to load than the window to show: they load beside the showing.
    // Nothing is loaded ahead for later files, since the module's libraries would stay resident
    // for good.
    if (!m_startFile.isEmpty())
        m_decoders = preloadDecoders(m_startFile);
    // The rest waits until the window's first picture is on screen: the start file, the tray,
    // the task bar's icon and the balloon naming the playlist.
    onFirstExposure(
        &m_window, [this] { QTimer::singleShot(0, &m_window, [this] { finishFirstShowing(); }); });
}

void ShowingAndExit::finishFirstShowing()
{
    // The file the player was started with goes where a handed-over one goes.
    if (!m_startFile.isEmpty())
        m_parts.addMusic.userpro(m_startFile);
    TrimWorkingSet();
    PlayerTray& tray = m_windowSteps.tray();
    QApplication::setWindowIcon(tray.TrayIcon()->icon());
    tray.showMessage(fixedText(FixedText::ListNameTitle, m_parts.objects.texts.LagCode),
        m_parts.panes.CurrentListName(), kStartBalloonMs);
    m_windowSteps.startMediaRemote();
}

void ShowingAndExit::everyShowing()
{
    m_parts.panes.fillMusicLists();
    m_parts.theme.applyMenuColours();
}

bool ShowingAndExit::confirmExit()
{
    // The playlist on show becomes the next start's when the user wants it so.
    SettingsFile& settings = m_parts.objects.settings;
    const QString current = m_parts.panes.CurrentListName();
    if (settings.ReadString(SettingsKeys::kListName) == current)
        return true;
    const int answer
        = m_window.AskYesNoCancel(m_parts.objects.texts.text(QStringLiteral("MSG2")), &m_window);
    if (answer == kAnswerCancel)
        return false;
    if (answer == kAnswerYes)
        return runCommand(
            &m_window, [&] { settings.WriteString(SettingsKeys::kListName, current); });
    return true;
}
