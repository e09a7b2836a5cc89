// Debug traces. They go to standard error in diagnostic builds (no NDEBUG) and
// nowhere otherwise, unless a sink is installed (the tests install one).
#pragma once

#include <functional>

void AfxTrace(const char* text);
void AfxSetTraceSink(std::function<void(const char*)> sink);

#define TRACE0(text) AfxTrace(text)
