#pragma once

#include <functional>

class QWidget;

// Runs action once, when window is first on screen: at its first expose, before that is painted
// (work that should come after the first picture posts itself from there); from the event loop
// when the window has no native window to watch. GUI thread only.
void onFirstExposure(QWidget* window, std::function<void()> action);
