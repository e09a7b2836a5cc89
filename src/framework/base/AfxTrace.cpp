#include "base/AfxTrace.h"

#include <cstdio>
#include <utility>

namespace {
std::function<void(const char*)>& CurrentSink()
{
    static std::function<void(const char*)> sink;
    return sink;
}
} // namespace

void AfxTrace(const char* text)
{
    if (CurrentSink()) {
        CurrentSink()(text);
        return;
    }
#ifndef NDEBUG
    std::fputs(text, stderr);
#endif
}

void AfxSetTraceSink(std::function<void(const char*)> sink) { CurrentSink() = std::move(sink); }
