#pragma once

#include <QString>

// The folder of the running binary with its trailing "/", known before the application object
// exists (the single-instance check runs earlier): from /proc/self/exe, or else from argv0.
QString executableFolder(const char* argv0);
