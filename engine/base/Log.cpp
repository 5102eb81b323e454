#include "engine/base/Log.h"

#include "engine/base/LogLine.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/base/StringBuffer.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

namespace ostrel {
namespace {

constexpr const char* kLevelNames[] = {
    "DEBUG", "INFO", "WARNING", "ERROR", "ALWAYS", "JS:DEBUG", "JS:INFO", "JS:WARNING", "JS:ERROR",
};
constexpr int kFirstJSLevel = 5;
constexpr int kJSTypeCount = 4;

std::atomic<int> s_minimumLevel { kLogWarning };

// The file's path changes only at the runtime's start and stop, but lines
// arrive from every thread, so the path is read under the lock; holding it
// across the append also keeps lines of different threads whole.
struct LogFile {
    std::mutex mutex;
    std::atomic<bool> enabled { false };
    std::string path;
};

LogFile& logFile()
{
    static LogFile file;
    return file;
}

const char* levelName(int level)
{
    constexpr int count = sizeof kLevelNames / sizeof kLevelNames[0];
    return level >= 0 && level < count ? kLevelNames[level] : nullptr;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void appendToFile(const char* name, const char* text)
{
    LogFile& file = logFile();
    if (!file.enabled.load(std::memory_order_acquire))
        return;

    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
    std::tm local {};
    localtime_r(&seconds, &local);

    StringBuffer line;
    line.appendFormat("[%04d-%02d-%02d %02d:%02d:%02d.%03d]%s:%s\n", local.tm_year + 1900, local.tm_mon + 1,
        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(micros / 1000), name, text);

    std::lock_guard lock(file.mutex);
    if (file.path.empty())
        return;
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.path.c_str(), "ab"));
    if (!out)
        return; // The line is lost: logging never fails towards its caller.
    std::fwrite(line.data(), 1, line.length(), out.get());
}

void writeLine(int level, const char* text)
{
    const char* name = levelName(level);
    nsLogLine(currentThreadNumber(), name, text);
    appendToFile(name, text);
}

std::string startTimeFileName()
{
    std::time_t seconds = std::time(nullptr);
    std::tm local {};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H-%M-%S", &local);
    return std::string(stamp) + "-" + "log.txt";
}

// The log file for this launch, or "" when file logging stays off.
std::string chooseLogFile(const LogFileSetup& setup)
{
    std::string folder;
    std::string name;
    if (setup.debugMode) {
        folder = setup.documentsDirectory + "/games/log";
        name = startTimeFileName();
    } else if (getOptionString("logToFile") == "true") {
        folder = setup.workDirectory + "log";
        name = "log.txt";
    } else {
        return {};
    }
    // A missing folder would silently lose every line, so make it now. When
    // that fails the lines are lost as for any file that cannot be opened.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder + "/" + name;
}

} // namespace

void logMessage(int level, const char* format, ...)
{
    if (level < s_minimumLevel.load(std::memory_order_relaxed) || !levelName(level) || !format)
        return;
    StringBuffer text;
    va_list args;
    va_start(args, format);
    text.appendFormatV(format, args);
    va_end(args);
    writeLine(level, text.c_str());
}

void logJSMessage(int type, const char* text)
{
    if (type < 0 || type >= kJSTypeCount)
        return;
    writeLine(kFirstJSLevel + type, text ? text : "");
}

void setLogLevel(int level)
{
    s_minimumLevel.store(level, std::memory_order_relaxed);
}

int logLevel()
{
    return s_minimumLevel.load(std::memory_order_relaxed);
}

namespace Log {

void openLogFile(const LogFileSetup& setup)
{
    LogFile& file = logFile();
    if (file.enabled.load(std::memory_order_acquire))
        return;
    std::string path = chooseLogFile(setup);
    if (path.empty())
        return;
    std::lock_guard lock(file.mutex);
    file.path = std::move(path);
    file.enabled.store(true, std::memory_order_release);
}

void closeLogFile()
{
    LogFile& file = logFile();
    std::lock_guard lock(file.mutex);
    file.enabled.store(false, std::memory_order_release);
    file.path.clear();
}

bool isFileLogging()
{
    return logFile().enabled.load(std::memory_order_acquire);
}

std::string logFilePath()
{
    LogFile& file = logFile();
    std::lock_guard lock(file.mutex);
    return file.path;
}

} // namespace Log
} // namespace ostrel
