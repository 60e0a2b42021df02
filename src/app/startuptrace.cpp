/*
 * Prints start-up trace points as "<point> <microseconds since the epoch>", but only while
 * LURIMO_STARTUP_TRACE is set and not empty.
 */
#include "startuptrace.h"

#include <QtGlobal>

#include <chrono>
#include <cstdio>

bool isTracingStartup() { return !qEnvironmentVariableIsEmpty("LURIMO_STARTUP_TRACE"); }

void printStartupPoint(const char* point)
{
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    std::printf("%s %lld\n", point, static_cast<long long>(now.count()));
    // The flush sends each line at once, so a reader on a pipe gets its time as it happens.
    std::fflush(stdout);
}

void traceStartupPoint(const char* point)
{
    if (isTracingStartup())
        printStartupPoint(point);
}
