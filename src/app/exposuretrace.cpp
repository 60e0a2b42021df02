/*
 * Reports a window's first exposure to tracePoint as "exposed".
 */
#include "app/exposuretrace.h"

#include "widgets/firstexposure.h"

void traceFirstExposure(QWidget* window, void (*tracePoint)(const char* point))
{
    onFirstExposure(window, [tracePoint] { tracePoint("exposed"); });
}
