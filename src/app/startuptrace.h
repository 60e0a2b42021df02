#pragma once

class QWidget;

// With LURIMO_STARTUP_TRACE set, start-up prints "<point> <microseconds since the epoch>" lines
// for the start-up benchmark: at named points, and "exposed" the first time the window is on
// screen. Otherwise nothing is printed.
void traceStartupPoint(const char* point);
// Needs the widgets: only the player module calls it.
void traceFirstExposure(QWidget* window);

bool isTracingStartup();
void printStartupPoint(const char* point);
