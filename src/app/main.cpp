#include "app/executablefolder.h"
#include "app/instanceclaim.h"
#include "app/startuptrace.h"
#include "platform/singleinstance.h"
#include "ui/playform.h"
#include "ui/programobjects.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>

#include <cstdio>

// The start-up order: the program-wide objects, then the single-instance check (a second start
// hands its file over and ends here), then the application object and the main window, then the
// event loop. Shut-down runs in reverse as the objects go out of scope.
int main(int argc, char* argv[])
{
    ProgramObjects objects(executableFolder(argc > 0 ? argv[0] : nullptr));

    const QString argument = argc > 1 ? QFile::decodeName(argv[1]) : QString();
    SingleInstance instance(SingleInstance::defaultName());
    const SingleInstance::Role role
        = claimBeforeApplication(instance, handOffPath(argument, QDir::currentPath()));
    if (role == SingleInstance::Role::Second) {
        if (!instance.errorString().isEmpty())
            std::fprintf(stderr, "Lurimo: %s\n", qPrintable(instance.errorString()));
        return 0;
    }
    if (role == SingleInstance::Role::Failed) {
        std::fprintf(stderr, "Lurimo: running without the single-instance rule: %s\n",
            qPrintable(instance.errorString()));
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lurimo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lurimo "));
    // The window hides to the tray and dialogs close while it is hidden: only the exit command
    // ends the player.
    QApplication::setQuitOnLastWindowClosed(false);
    armListener(instance);

    TPlayForm form(objects);
    QObject::connect(&instance, &SingleInstance::raiseRequested, &form, &TPlayForm::raiseRequested);
    QObject::connect(&instance, &SingleInstance::pathReceived, &form, &TPlayForm::receiveHandOff);
    form.show();
    traceFirstExposure(&form);
    return application.exec();
}
