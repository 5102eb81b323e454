#pragma once

#include <string_view>

namespace foundation {

// Names the calling thread as debuggers and the process table show it. Names
// longer than the system allows (15 bytes) are cut.
void setCurrentThreadName(std::string_view name);

// The kernel's id of the calling thread.
long currentThreadId();

// Raises the calling thread's scheduling priority, for work that must keep a
// steady pace on a busy machine (sound): a low real-time round-robin
// priority where the system allows it, else a raised nice value. False, with
// the priority left as it was, when the system allows neither.
bool raiseCurrentThreadPriority();

} // namespace foundation
