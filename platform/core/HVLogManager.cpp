/*
 * Frames a message with its caller's function and line and passes it to the system log while the
 * process-wide switch is on.
 */
#include "platform/core/HVLogManager.h"

#include "os/foundation/SystemLog.h"

#include <atomic>
#include <string>

namespace {

std::atomic<bool> g_logEnabled { false };

} // namespace

void HVLogManager::setLogEnable(bool enable)
{
    g_logEnabled = enable;
}

bool HVLogManager::getLogEnable()
{
    return g_logEnabled;
}

void HVLogManager::customLogWithFunction(const char* function, int lineNumber, std::string_view message)
{
    if (!g_logEnabled)
        return;
    std::string line = "[HovaneSDKLog - begain \n ";
    // Appending a null const char* to a std::string is undefined, hence the substitute text.
    line += function ? function : "(null)";
    line += "[line: " + std::to_string(lineNumber) + "]（日志输出：）\n\n";
    line += message;
    line += " \n\n HovaneSDKLog - end]";
    foundation::systemLog(line);
}
