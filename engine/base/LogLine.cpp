/*
 * Writes tagged lines to the system log and hands out small thread numbers on first request, each
 * new number being announced by such a line.
 */
#include "engine/base/LogLine.h"

#include "engine/base/StringBuffer.h"
#include "os/foundation/SystemLog.h"
#include "os/foundation/Thread.h"

#include <atomic>
#include <cstdint>
#include <string_view>

namespace ostrel {
namespace {

std::atomic<std::int64_t> s_threadCounter { 0 };
thread_local int t_threadNumber = 0;

} // namespace

void nsLogLine(int threadNumber, const char* tag, const char* text)
{
    // Short lines are built in the buffer's inline storage, without the heap.
    StringBuffer line;
    line.appendFormat(":%d:%s:%s", threadNumber, tag ? tag : "", text ? text : "");
    foundation::systemLog(std::string_view(line.data(), line.length()));
}

int currentThreadNumber()
{
    if (t_threadNumber == 0) {
        // Zero marks a thread without a number, so 1 is added to the counter's old value: the
        // first caller fetches 0 and becomes 1.
        t_threadNumber = static_cast<int>(s_threadCounter.fetch_add(1, std::memory_order_relaxed) + 1);
        nsLogLine(t_threadNumber, "OstrelNative", "thread_attached");
    }
    return t_threadNumber;
}

void setCurrentThreadName(const char* name)
{
    foundation::setCurrentThreadName(name ? std::string_view(name) : std::string_view());
}

} // namespace ostrel
