#pragma once

namespace ostrel {

// Writes one system-log line ":<threadNumber>:<tag>:<text>". The engine log
// passes the level name as the tag. A null tag or text counts as empty.
// Any thread.
void nsLogLine(int threadNumber, const char* tag, const char* text);

// The calling thread's small number: 1, 2, 3 … in the order in which threads
// first ask, kept for the thread's life. A thread's first call writes the line
// ":<n>:OstrelNative:thread_attached" to the system log. Any thread.
int currentThreadNumber();

// Names the calling thread as debuggers and the process table show it (names
// are cut to 15 bytes). A null name counts as empty. Any thread.
void setCurrentThreadName(const char* name);

} // namespace ostrel
