#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// The system log: one line per call, written to standard error with a time
// stamp, the process name and the thread, the way the platform's log does.
// Callable from any thread; lines of different threads never mix.
void systemLog(std::string_view line);

// Receives every system-log line (without the time-stamp prefix) instead of
// standard error while installed. Pass an empty function to restore standard
// error. The sink is called under the log's lock, from the logging thread.
using SystemLogSink = std::function<void(std::string_view line)>;
void setSystemLogSink(SystemLogSink sink);

// Collects system-log lines for a test while it lives; restores standard error
// when destroyed. Only one capture may be alive at a time.
class SystemLogCapture {
public:
    SystemLogCapture();
    ~SystemLogCapture();
    SystemLogCapture(const SystemLogCapture&) = delete;
    SystemLogCapture& operator=(const SystemLogCapture&) = delete;

    // A copy of the lines captured so far, in the order they were written.
    std::vector<std::string> lines() const;
    // True when some captured line contains the text.
    bool contains(std::string_view text) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

} // namespace foundation
