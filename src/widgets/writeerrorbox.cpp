#include "writeerrorbox.h"

#include "platform/inifile.h"
#include "widgets/apptitle.h"

#include <QMessageBox>

void showErrorBox(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, applicationTitle(), text);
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
