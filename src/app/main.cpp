#include "app/executablefolder.h"
#include "app/player.h"
#include "app/startuptrace.h"
#include "platform/singleinstance.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <dlfcn.h>

// The start-up order: the single-instance check (a later start hands its file over and ends
// here), then the player module, which makes the program-wide objects, the application object and
// the main window and runs the event loop. Shut-down runs in reverse. The launcher links only what
// the check needs, so that every library exists once in the process: in the module.
int main(int argc, char* argv[])
{
    traceStartupPoint("main");
    const QString folder = executableFolder(argc > 0 ? argv[0] : nullptr);

    const QString argument = argc > 1 ? QFile::decodeName(argv[1]) : QString();
    const QString startFile = handOffPath(argument, QDir::currentPath());
    SingleInstance instance(SingleInstance::defaultName());
    const SingleInstance::Role role = instance.claim(startFile);
    if (role == SingleInstance::Role::Second) {
        if (!instance.errorString().isEmpty())
            std::fprintf(stderr, "Lurimo: %s\n", qPrintable(instance.errorString()));
        return 0;
    }
    if (role == SingleInstance::Role::Unanswered) {
        std::fprintf(stderr, "Lurimo: %s\n", qPrintable(instance.errorString()));
        return 1;
    }
    if (role == SingleInstance::Role::Failed) {
        std::fprintf(stderr, "Lurimo: running without the single-instance rule: %s\n",
            qPrintable(instance.errorString()));
    }
    traceStartupPoint("claimed");

    // Kept loaded to the end: the window's code runs until the call returns, and objects made by
    // it may be destroyed only afterwards. Functions are bound at their first call: binding every
    // function of Qt's libraries up front would only slow the start.
    const QByteArray modulePath = QFile::encodeName(folder + QStringLiteral("lurimo_player.so"));
    void* module = ::dlopen(modulePath.constData(), RTLD_LAZY | RTLD_LOCAL);
    const auto run = module
        ? reinterpret_cast<RunPlayerFunction>(::dlsym(module, "lurimoRunPlayer"))
        : nullptr;
    if (!run) {
        std::fprintf(stderr, "Lurimo: cannot load the player: %s\n", ::dlerror());
        return 1;
    }
    traceStartupPoint("loaded");
    const PlayerStart start { folder, startFile, &instance,
        isTracingStartup() ? printStartupPoint : nullptr };
    return run(start, argc, argv);
}
