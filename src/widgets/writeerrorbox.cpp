#include "writeerrorbox.h"

#include "platform/inifile.h"

#include <QGuiApplication>
#include <QMessageBox>

void showErrorBox(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QGuiApplication::applicationDisplayName(), text);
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
