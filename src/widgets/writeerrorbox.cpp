#include "writeerrorbox.h"

#include "platform/inifile.h"

#include <QGuiApplication>
#include <QMessageBox>

bool runCommand(QWidget* parent, const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const IniWriteError& error) {
        QMessageBox::critical(
            parent, QGuiApplication::applicationDisplayName(), QString::fromUtf8(error.what()));
        return false;
    }
}
