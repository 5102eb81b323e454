#pragma once

#include <string>

namespace ostrel {

// Levels of the engine log. Levels 5 to 8 are the script console's JS:DEBUG,
// JS:INFO, JS:WARNING and JS:ERROR, written through logJSMessage only.
enum LogLevel : int { kLogDebug = 0, kLogInfo = 1, kLogWarning = 2, kLogError = 3, kLogAlways = 4 };

// Writes one engine log line at `level` (kLogDebug to kLogAlways) when the
// level is at or above the minimum: to the system log as
// ":<thread number>:<level name>:<text>" and, while file logging is on, to the
// log file with a local time stamp. A message below the minimum costs one
// comparison and is never formatted. Never fails towards the caller; an
// unknown level writes nothing. Any thread.
void logMessage(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes a script console line at JS:DEBUG, JS:INFO, JS:WARNING or JS:ERROR
// for `type` 0 to 3, whatever the minimum level; other types write nothing.
// `text` is written as it stands, not as a format. Any thread.
void logJSMessage(int type, const char* text);

// The minimum level: kLogWarning at program start. The player and the
// runtime's debug mode change it; a stop of the runtime does not reset it.
// Any thread.
void setLogLevel(int level);
int logLevel();

// What deciding on a log file needs from the runtime at launch.
struct LogFileSetup {
    bool debugMode = false;
    std::string documentsDirectory;
    // The runtime's work directory, ending in "/".
    std::string workDirectory;
};

namespace Log {

// Decides file logging at the runtime's launch; called from the main thread.
// Nothing changes while file logging is already on. In debug mode the file is
// "<Documents>/games/log/<start time as %Y%m%d_%H-%M-%S>-log.txt"; otherwise,
// when the option "logToFile" is exactly "true", "<work directory>log/log.txt".
// The folder is created when it is missing. Every line opens, appends to and
// closes the file; a file that cannot be opened loses the line.
void openLogFile(const LogFileSetup& setup);

// Turns file logging off and forgets the path; called when the runtime stops.
void closeLogFile();

bool isFileLogging();

// The current log file, or "" while file logging is off.
std::string logFilePath();

} // namespace Log
} // namespace ostrel
