// Debug traces. They go to the platform (base/CPlatform.h): without a window system,
// to standard error in diagnostic builds (no NDEBUG) and nowhere otherwise.
#pragma once

void AfxTrace(const char* text);

#define TRACE0(text) AfxTrace(text)
