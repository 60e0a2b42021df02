#pragma once

#include <functional>

class QWidget;

// Runs a command that writes to the settings or playlist file. When a write is refused
// (IniWriteError), the command stops at that step and the error's message is shown in the
// toolkit's error box, owned by parent. Returns whether the command ran to its end. Every handler
// that writes goes through here, so no refused write passes in silence.
bool runCommand(QWidget* parent, const std::function<void()>& command);
