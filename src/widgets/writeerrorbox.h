#pragma once

#include <functional>

class QString;
class QWidget;

// The toolkit's error box with the application's title, owned by parent. While a box with the
// same text is open, the repeat returns at once without a second box. GUI thread only.
void showErrorBox(QWidget* parent, const QString& text);

// Runs a command that writes to the settings or playlist file. When a write is refused
// (IniWriteError), the command stops at that step and the error's message is shown in the
// toolkit's error box, owned by parent. Returns whether the command ran to its end. Every handler
// that writes goes through here, so no refused write passes in silence.
bool runCommand(QWidget* parent, const std::function<void()>& command);
