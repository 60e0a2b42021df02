#pragma once

class QWidget;

// Calls tracePoint("exposed") the first time window is on screen, for the start-up benchmark.
void traceFirstExposure(QWidget* window, void (*tracePoint)(const char* point));
