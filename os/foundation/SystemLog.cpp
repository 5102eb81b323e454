/*
 * Hands each line to the installed sink, or to standard error when there is none, with one mutex
 * covering both the choice and the write. SystemLogCapture installs a sink that holds its own
 * address, so its destructor must take that sink out. Its second mutex guards the collected lines,
 * whose readers do not take the log's lock.
 */
#include "os/foundation/SystemLog.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <sys/syscall.h>

namespace foundation {
namespace {

std::mutex& logMutex()
{
    static std::mutex mutex;
    return mutex;
}

SystemLogSink& logSink()
{
    static SystemLogSink sink;
    return sink;
}

const char* processName()
{
    return program_invocation_short_name ? program_invocation_short_name : "app";
}

void writeToStderr(std::string_view line)
{
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    // The part within the second: 1234005 ms leaves 5, printed as 005.
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local {};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(stderr, "%s.%03d %s[%d:%ld] %.*s\n", stamp, static_cast<int>(millis), processName(),
        static_cast<int>(getpid()), static_cast<long>(syscall(SYS_gettid)), static_cast<int>(line.size()),
        line.data());
}

} // namespace

void systemLog(std::string_view line)
{
    // Held while the sink runs, so a sink must not call systemLog or setSystemLogSink itself: the
    // mutex is not recursive.
    std::lock_guard lock(logMutex());
    if (logSink())
        logSink()(line);
    else
        writeToStderr(line);
}

void setSystemLogSink(SystemLogSink sink)
{
    std::lock_guard lock(logMutex());
    logSink() = std::move(sink);
}

SystemLogCapture::SystemLogCapture()
{
    setSystemLogSink([this](std::string_view line) {
        std::lock_guard lock(m_mutex);
        m_lines.emplace_back(line);
    });
}

SystemLogCapture::~SystemLogCapture()
{
    // Waits for a sink call in progress, so no thread is still appending when m_lines is
    // destroyed.
    setSystemLogSink({});
}

std::vector<std::string> SystemLogCapture::lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

bool SystemLogCapture::contains(std::string_view text) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& line : m_lines) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

void SystemLogCapture::clear()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

} // namespace foundation
