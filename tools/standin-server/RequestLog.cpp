#include "tools/standin-server/RequestLog.h"

#include <mutex>
#include <string>

namespace standin {

RequestLog::RequestLog(std::ostream& stream, Verbosity verbosity)
    : m_stream(stream)
    , m_verbosity(verbosity)
{
}

void RequestLog::record(std::string_view method, std::string_view target, unsigned status)
{
    if (m_verbosity == Verbosity::Quiet)
        return;
    // Built first and written at once, so lines of several servers sharing a
    // stream do not interleave.
    std::string line;
    line.reserve(method.size() + target.size() + 8);
    line.append(method).append(" ").append(target).append(" ").append(std::to_string(status)).append("\n");
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    m_stream << line << std::flush;
}

} // namespace standin
