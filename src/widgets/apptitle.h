#pragma once

#include <QString>

// The application's title as boxes, prompts, the tray's tooltip and the title strip show it (with
// its trailing blank). It is deliberately not the toolkit's application display name: on X11
// that name is appended to every window title, and the main window's title must read "Lurimo".
inline QString applicationTitle() { return QStringLiteral("Lurimo "); }
