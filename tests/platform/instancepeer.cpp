// A stand-in for the player's start-up, driven by tst_singleinstance and the hand-off benchmark.
//
// instancepeer [options] NAME [ARGUMENT]
// Claims the channel NAME. As the first instance it prints "ready" and appends a line per event to
// the log: "raise", then "path <path>" for each hand-off. As a second instance it hands ARGUMENT
// over and exits with code 0, or with code 1 when the running player did not answer in time.

#include "platform/instancelock.h"
#include "platform/singleinstance.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

void appendLine(const QString& logPath, const QString& line)
{
    if (logPath.isEmpty())
        return;
    QFile log(logPath);
    if (log.open(QIODevice::Append))
        log.write((line + u'\n').toUtf8());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption logOption(QStringLiteral("log"), QString(), QStringLiteral("file"));
    const QCommandLineOption slotDelayOption(
        QStringLiteral("slot-delay-ms"), QString(), QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption startDelayOption(
        QStringLiteral("start-delay-ms"), QString(), QStringLiteral("ms"), QStringLiteral("0"));
    // Dies from SIGKILL while holding the channel's lock, as a start killed at the worst moment.
    const QCommandLineOption dieLockedOption(QStringLiteral("die-holding-lock"));
    // Holds the channel's lock and never listens, as a player stuck before it gets that far.
    const QCommandLineOption holdLockOption(QStringLiteral("hold-lock"));
    // Quits when handed this path, then takes its time to end, as the player does at exit.
    const QCommandLineOption quitOnOption(
        QStringLiteral("quit-on"), QString(), QStringLiteral("path"));
    const QCommandLineOption lingerOption(
        QStringLiteral("linger-ms"), QString(), QStringLiteral("ms"), QStringLiteral("0"));
    // How long a later start waits for the running player, instead of the player's own limit.
    const QCommandLineOption timeoutOption(QStringLiteral("timeout-ms"), QString(),
        QStringLiteral("ms"), QString::number(SingleInstance::kHandOffTimeoutMs));
    parser.addOptions({ logOption, slotDelayOption, startDelayOption, dieLockedOption,
        holdLockOption, quitOnOption, lingerOption, timeoutOption });
    parser.process(app);
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        std::fputs("usage: instancepeer [options] NAME [ARGUMENT]\n", stderr);
        return 2;
    }

    SingleInstance instance(positional.at(0));
    if (parser.isSet(dieLockedOption) || parser.isSet(holdLockOption)) {
        InstanceLock lock(instance.lockPath());
        if (lock.tryTake() != InstanceLock::State::Taken)
            return 3;
        if (parser.isSet(dieLockedOption))
            ::kill(::getpid(), SIGKILL);
        std::printf("ready\n");
        std::fflush(stdout);
        return app.exec();
    }

    const QString path = handOffPath(positional.value(1), QDir::currentPath());
    const SingleInstance::Role role = instance.claim(path, parser.value(timeoutOption).toInt());
    if (role == SingleInstance::Role::Second) {
        if (!instance.errorString().isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(instance.errorString()));
        return 0;
    }
    if (role == SingleInstance::Role::Unanswered) {
        std::fprintf(stderr, "%s\n", qPrintable(instance.errorString()));
        return 1;
    }
    if (role == SingleInstance::Role::Failed)
        std::fprintf(stderr, "no channel: %s\n", qPrintable(instance.errorString()));

    const QString logPath = parser.value(logOption);
    const unsigned long slotDelayMs = parser.value(slotDelayOption).toULong();
    QObject::connect(&instance, &SingleInstance::raiseRequested,
        [&logPath] { appendLine(logPath, QStringLiteral("raise")); });
    QObject::connect(&instance, &SingleInstance::pathReceived, [&](const QString& received) {
        // The log line is written last, so a sender that ended before the slot returned shows.
        QThread::msleep(slotDelayMs);
        appendLine(logPath, QStringLiteral("path ") + received);
        if (received == parser.value(quitOnOption))
            QCoreApplication::quit();
    });

    // The real player builds its window here, before its event loop runs.
    QThread::msleep(parser.value(startDelayOption).toULong());
    std::printf("ready\n");
    std::fflush(stdout);
    const int exitCode = app.exec();
    QThread::msleep(parser.value(lingerOption).toULong());
    return exitCode;
}
