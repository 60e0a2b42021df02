#include "app/player.h"

#include "app/startuptrace.h"
#include "platform/singleinstance.h"
#include "ui/playform.h"
#include "ui/programobjects.h"

#include <QApplication>

extern "C" Q_DECL_EXPORT int lurimoRunPlayer(
    ProgramObjects& objects, SingleInstance& instance, int& argc, char** argv)
{
    QApplication application(argc, argv);
    traceStartupPoint("application");
    QApplication::setApplicationName(QStringLiteral("Lurimo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lurimo "));
    // The window hides to the tray and dialogs close while it is hidden: only the exit command
    // ends the player.
    QApplication::setQuitOnLastWindowClosed(false);
    instance.acceptHandOffs();

    TPlayForm form(objects);
    traceStartupPoint("window");
    QObject::connect(&instance, &SingleInstance::raiseRequested, &form, &TPlayForm::raiseRequested);
    QObject::connect(&instance, &SingleInstance::pathReceived, &form, &TPlayForm::receiveHandOff);
    form.show();
    traceFirstExposure(&form);
    return application.exec();
}
