#include "instanceclaim.h"

#include <QSocketNotifier>

namespace {

QtMessageHandler previousHandler = nullptr;

// The listener's notifier is made while there is no event dispatcher yet, which Qt reports; the
// notifier is put on the application's dispatcher by armListener(), so the report is noise.
void dropEarlyNotifierWarning(
    QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg
        && text.startsWith(QLatin1StringView("QSocketNotifier: Can only be used")))
        return;
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

SingleInstance::Role claimBeforeApplication(SingleInstance& instance, const QString& argument)
{
    previousHandler = qInstallMessageHandler(dropEarlyNotifierWarning);
    const SingleInstance::Role role = instance.claim(argument);
    qInstallMessageHandler(previousHandler);
    return role;
}

void armListener(SingleInstance& instance)
{
    // Switching a notifier on registers it with the current thread's dispatcher, which exists now.
    // One that is registered already is merely registered again.
    for (QSocketNotifier* notifier : instance.findChildren<QSocketNotifier*>()) {
        if (notifier->isEnabled()) {
            notifier->setEnabled(false);
            notifier->setEnabled(true);
        }
    }
}
