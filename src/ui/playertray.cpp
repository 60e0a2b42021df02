/*
 * Builds the tray icon and its context menu once, when first asked, and passes menu and icon
 * clicks on as signals; after build() the window reads the play-mode and options actions to
 * connect them. applicationIcon gathers every file in the ":/app" resource folder into one
 * multi-size icon.
 */
#include "playertray.h"

#include "widgets/apptitle.h"
#include "widgets/imagelist.h"

#include <QDir>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

QIcon applicationIcon()
{
    initImageResources();
    QIcon icon;
    const QDir folder(u":/app"_s);
    for (const QString& name : folder.entryList(QDir::Files))
        icon.addFile(folder.filePath(name));
    return icon;
}

PlayerTray::PlayerTray(QWidget* window)
    : QObject(window)
    , m_window(window)
{
}

void PlayerTray::build(bool showIcon)
{
    // Later calls return at once, so the menu, its items and their connections are never made
    // twice.
    if (m_icon)
        return;
    m_menu = new QMenu(m_window);
    m_menu->setObjectName(u"TrayPop"_s);
    // A negative image index leaves the item without a picture, as for repeat-all and random.
    const auto item = [this](const QString& name, const QString& caption, int image) {
        QAction* action = m_menu->addAction(caption);
        action->setObjectName(name);
        if (image >= 0)
            action->setIcon(ImageList::icon(image));
        return action;
    };
    QAction* hideOrShow = item(u"HideOrShow1"_s, u"显示/隐藏"_s, ImageList::kShowHide);
    // The chosen play mode carries the check mark; repeat-one is chosen at start.
    m_repeatOne = item(u"REPLAYONE2"_s, u"单曲循环"_s, ImageList::kCheckMark);
    m_repeatAll = item(u"REPLAYALL2"_s, u"全部循环"_s, -1);
    m_random = item(u"RandompLay2"_s, u"随机播放"_s, -1);
    m_menu->addSeparator()->setObjectName(u"N17"_s);
    m_options = item(u"OPTIONS1"_s, u"选项..."_s, ImageList::kOptions);
    QAction* about = item(u"About1"_s, u"关于..."_s, ImageList::kAbout);
    QAction* exit = item(u"Exit1"_s, u"退出"_s, ImageList::kExit);
    connect(hideOrShow, &QAction::triggered, this, &PlayerTray::toggleRequested);
    connect(about, &QAction::triggered, this, &PlayerTray::aboutRequested);
    connect(exit, &QAction::triggered, this, &PlayerTray::exitRequested);

    m_icon = new QSystemTrayIcon(this);
    m_icon->setObjectName(u"TrayIcon"_s);
    const QIcon icon = applicationIcon();
    // With no files in the resource folder the icon is null, and the play picture is used instead
    // so the tray slot is not empty.
    m_icon->setIcon(icon.isNull() ? ImageList::icon(ImageList::kPlay) : icon);
    m_icon->setToolTip(applicationTitle());
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) {
            // Only a plain click toggles the window; a double-click or a context-menu click does
            // not.
            if (reason == QSystemTrayIcon::Trigger)
                emit toggleRequested();
        });
    // The icon and menu exist even when not shown, so the window can still connect the actions.
    if (showIcon)
        m_icon->show();
}

void PlayerTray::showMessage(const QString& title, const QString& text, int durationMs)
{
    // Also nothing before build(), while m_icon is still null.
    if (m_icon && m_icon->isVisible())
        m_icon->showMessage(title, text, QSystemTrayIcon::Information, durationMs);
}
