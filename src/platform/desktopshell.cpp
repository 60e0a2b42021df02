#include "desktopshell.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

#include <utility>

using namespace Qt::StringLiterals;

namespace desktopshell {

namespace {

    // A file manager that is not running yet is started by the bus on the first call, which can
    // take a few seconds; past this the folder is opened instead.
    constexpr int kShowItemTimeoutMs = 5000;

    // GUI thread only.
    DesktopOutlets& outlets()
    {
        static DesktopOutlets current;
        return current;
    }

    bool handToDesktop(const QUrl& url)
    {
        if (outlets().openUrl)
            return outlets().openUrl(url);
        return QDesktopServices::openUrl(url);
    }

    void showItem(const QUrl& fileUrl, std::function<void()> failed)
    {
        if (outlets().showItem) {
            outlets().showItem(fileUrl, std::move(failed));
            return;
        }
        showItemOnBus(
            QDBusConnection::sessionBus(), fileUrl, std::move(failed), kShowItemTimeoutMs);
    }

} // namespace

void setDesktopOutletsForTesting(DesktopOutlets replacement) { outlets() = std::move(replacement); }

bool openUrl(const QUrl& url)
{
    if (url.isEmpty() || !url.isValid())
        return false;
    return handToDesktop(url);
}

bool openFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    return openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool openMailTo(const QString& address) { return openUrl(QUrl(u"mailto:"_s + address)); }

bool revealFile(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
    const QUrl folderUrl = QUrl::fromLocalFile(info.absolutePath());
    showItem(QUrl::fromLocalFile(info.absoluteFilePath()), [folderUrl] { openUrl(folderUrl); });
    return true;
}

void showItemOnBus(
    const QDBusConnection& bus, const QUrl& fileUrl, std::function<void()> failed, int timeoutMs)
{
    if (!bus.isConnected()) {
        failed();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s,
        u"/org/freedesktop/FileManager1"_s, u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    call << QStringList { fileUrl.toString(QUrl::FullyEncoded) } << QString();
    // Parented to the application so that a call still unanswered at exit is not leaked.
    auto* watcher
        = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [failed = std::move(failed)](QDBusPendingCallWatcher* finished) {
            if (finished->isError())
                failed();
            finished->deleteLater();
        });
}

} // namespace desktopshell
