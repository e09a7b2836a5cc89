/*
 * Passes each trace on to whichever platform is current.
 */
#include "base/AfxTrace.h"

#include "base/CPlatform.h"

void AfxTrace(const char* text) { AfxGetPlatform().Trace(text); }
