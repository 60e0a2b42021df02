#include "app/player.h"

#include "platform/handoffs.h"
#include "playback/engine.h"
#include "playback/transport.h"
#include "ui/playform.h"
#include "ui/programobjects.h"
#include "widgets/firstexposure.h"

#include <QApplication>
#include <QPointer>

#include <cstdio>

extern "C" Q_DECL_EXPORT int lurimoRunPlayer(const PlayerStart& start, int& argc, char** argv)
{
    const auto trace = [&start](const char* point) {
        if (start.tracePoint)
            start.tracePoint(point);
    };
    // Made here rather than in the launcher, so that their code exists once in the process;
    // making them touches no file.
    ProgramObjects objects(start.executableFolder);

    // On X11 the window's pixels reach the server through a socket, not shared memory: what
    // changes while playing is the 80 x 80 visualization 27 times a second, and shared memory
    // costs a round trip to the server before each frame and a completion event after it, which
    // weighs more than sending 25 KB (the player's CPU while playing drops by about a sixth, the
    // X server's stays). A value set by the user stays.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication application(argc, argv);
    trace("application");
    QApplication::setApplicationName(QStringLiteral("Lurimo"));
    // No display name: on X11 the toolkit appends it to every window title, and the window's
    // title must read "Lurimo"; boxes and prompts take the title "Lurimo " themselves.
    // The window hides to the tray and dialogs close while it is hidden: only the exit command
    // ends the player.
    QApplication::setQuitOnLastWindowClosed(false);

    TPlayForm form(objects);
    trace("window");
    if (start.tracePoint) {
        std::printf("output: %s\n", audioOutputName());
        std::fflush(stdout);
    }
    // The channel outlives the window: a hand-off that could still come after the event loop
    // must not reach a window that is gone.
    const QPointer<TPlayForm> window(&form);
    const bool tracing = start.tracePoint != nullptr;
    start.handOffs->receiveHandOffs(
        [window] {
            if (window)
                window->raiseRequested();
        },
        [window, tracing](const QString& path) {
            // The player writes no log; the trace shows what arrived, for the tests.
            if (tracing) {
                std::printf("received: %s\n", path.toLocal8Bit().constData());
                std::fflush(stdout);
            }
            if (window)
                window->receiveHandOff(path);
        });
    if (tracing) {
        QObject::connect(&form.transport(), &Transport::trackStarted, [](const QString& path) {
            std::printf("playing: %s\n", path.toLocal8Bit().constData());
            std::fflush(stdout);
        });
    }
    form.setStartFile(start.startFile);
    form.show();
    if (start.tracePoint)
        onFirstExposure(&form, [trace = start.tracePoint] { trace("exposed"); });
    return application.exec();
}
