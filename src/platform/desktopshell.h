#pragma once

#include <QDBusConnection>
#include <QString>
#include <QUrl>

#include <functional>

// Opening and revealing through the desktop. Text is only ever turned into a URL or a D-Bus
// argument: no command line is built from it and nothing runs through a shell, so a link target
// or a file name cannot smuggle in a command. GUI thread only.
namespace desktopshell {

// The two places where a request leaves the program. Tests put recorders here to see what would
// be opened without a desktop; an empty member means the real one.
struct DesktopOutlets {
    // Hands url to the desktop's handler for its scheme or file type; false when none took it.
    std::function<bool(const QUrl& url)> openUrl;
    // Asks the file manager to show the file at fileUrl selected in its folder; calls failed on
    // the GUI thread, now or later, when no file manager took the request.
    std::function<void(const QUrl& fileUrl, std::function<void()> failed)> showItem;
};

// Replaces the outlets until the next call; setDesktopOutletsForTesting({}) restores the real ones.
void setDesktopOutletsForTesting(DesktopOutlets outlets);

// Opens url with the desktop's handler. An empty or invalid URL opens nothing and returns false.
bool openUrl(const QUrl& url);
// Opens the file at path with the application the desktop associates with its type; false for an
// empty path or when no handler took it.
bool openFile(const QString& path);
// Hands "mailto:" followed by address to the desktop's mail handler, as given: an empty address
// opens an empty message, and a query ("?subject=…") after the address is kept.
bool openMailTo(const QString& address);
// Shows the file at path selected in the file manager, or opens its folder when no file manager
// answers. Returns false and does nothing when no file exists at path (a folder is no file).
bool revealFile(const QString& path);

// The real file-manager outlet on a given bus: org.freedesktop.FileManager1.ShowItems with the
// file's URI and an empty startup id, asked without waiting for the answer so that a file manager
// being started does not freeze the window. failed runs at once when bus is not connected, and
// later when the call returns an error or no answer comes within timeoutMs.
void showItemOnBus(
    const QDBusConnection& bus, const QUrl& fileUrl, std::function<void()> failed, int timeoutMs);

} // namespace desktopshell
