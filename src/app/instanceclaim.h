#pragma once

#include "platform/singleinstance.h"

// Runs the single-instance check before the application object exists, as start-up needs (a
// second start must end without opening a display), and lets the first instance's listener work
// once the application's event loop does. Call armListener() right after QApplication is made.
SingleInstance::Role claimBeforeApplication(SingleInstance& instance, const QString& argument);
void armListener(SingleInstance& instance);
