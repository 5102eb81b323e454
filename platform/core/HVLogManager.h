#pragma once

#include <string_view>

// The SDK's debug log: one switch for the process (off at start) and one
// line format, written to the system log only while the switch is on.
// Callable from any thread.
class HVLogManager {
public:
    static void setLogEnable(bool enable);
    static bool getLogEnable();
    // Writes the message framed with the calling function and line.
    static void customLogWithFunction(const char* function, int lineNumber, std::string_view message);
};
