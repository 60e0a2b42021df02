#pragma once

// With LURIMO_STARTUP_TRACE set, start-up prints "<point> <microseconds since the epoch>" lines
// for the start-up benchmark at named points (the player module prints through the launcher's
// printStartupPoint), and the player prints "output: pulse|sdl|silent" once for the sound output
// it opened, "received: <path>" for every hand-off and "playing: <path>" for every track it
// starts. Otherwise nothing is printed.
void traceStartupPoint(const char* point);

bool isTracingStartup();
void printStartupPoint(const char* point);
