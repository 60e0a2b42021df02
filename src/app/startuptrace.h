#pragma once

class QWidget;

// With LURIMO_STARTUP_TRACE set, prints "exposed <microseconds since the epoch>" the first time
// window is on screen, for the start-up benchmark. Otherwise does nothing.
void traceFirstExposure(QWidget* window);
