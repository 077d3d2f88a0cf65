/*
 * Keeps the trace sink behind a mutex; Trace calls it under that lock and drops texts while none
 * is set.
 */
#include "link/Trace.h"

#include <mutex>

namespace {
std::mutex g_traceMutex;
TraceSink g_traceSink;
} // namespace

void SetTraceSink(TraceSink sink)
{
    std::lock_guard lock(g_traceMutex);
    g_traceSink = std::move(sink);
}

void Trace(std::string_view text)
{
    std::lock_guard lock(g_traceMutex);
    if (g_traceSink) g_traceSink(text);
}
