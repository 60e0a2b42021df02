/*
 * Asks glibc's malloc_trim to return free heap pages to the system.
 */
#include "memorytrim.h"

#include <malloc.h>

void TrimWorkingSet() { ::malloc_trim(0); }
