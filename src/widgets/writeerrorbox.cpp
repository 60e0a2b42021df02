#include "writeerrorbox.h"

#include "platform/inifile.h"
#include "widgets/apptitle.h"

#include <QMessageBox>
#include <QStringList>

void showErrorBox(QWidget* parent, const QString& text)
{
    // The box runs its own event loop, in which the same refused write can come again (each
    // file handed over by the media controls while the playlist file is read-only): one box per
    // error is enough, and a pile of them would bury the window.
    static QStringList shown;
    if (shown.contains(text))
        return;
    shown.append(text);
    QMessageBox::critical(parent, applicationTitle(), text);
    shown.removeOne(text);
}

bool runCommand(QWidget* parent, const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const IniWriteError& error) {
        showErrorBox(parent, QString::fromUtf8(error.what()));
        return false;
    }
}
