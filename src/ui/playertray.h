#pragma once

#include <QObject>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The tray icon beside the main window and its right-click menu `TrayPop`, with the built-in
// captions and pictures. Nothing is made until build(): the window builds it right after it is
// first on screen, so that start-up does not wait for the desktop's tray.
//
// GUI thread only.
class PlayerTray : public QObject {
    Q_OBJECT

public:
    // The menu becomes a child of window, so that the window's menu look reaches it.
    explicit PlayerTray(QWidget* window);

    // Makes the icon and its menu once; shows the icon when the desktop has a tray.
    void build(bool showIcon);
    bool isBuilt() const { return m_icon != nullptr; }

    // Null until built.
    QSystemTrayIcon* TrayIcon() const { return m_icon; }
    QMenu* TrayPop() const { return m_menu; }
    // The play-mode items, repeat one, repeat all and random; the transport marks the chosen one.
    QAction* REPLAYONE2() const { return m_repeatOne; }
    QAction* REPLAYALL2() const { return m_repeatAll; }
    QAction* RandompLay2() const { return m_random; }
    QAction* OPTIONS1() const { return m_options; }

    // A balloon message from the icon; nothing where the icon is not shown.
    void showMessage(const QString& title, const QString& text, int durationMs);

signals:
    // A click on the icon or the item HideOrShow1.
    void toggleRequested();
    void aboutRequested();
    void exitRequested();

private:
    QWidget* m_window;
    QSystemTrayIcon* m_icon = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_repeatOne = nullptr;
    QAction* m_repeatAll = nullptr;
    QAction* m_random = nullptr;
    QAction* m_options = nullptr;
};

// The application's icon, from every size the resources hold.
QIcon applicationIcon();
