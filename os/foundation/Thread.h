#pragma once

#include <string_view>

namespace foundation {

// Names the calling thread as debuggers and the process table show it. Names
// longer than the system allows (15 bytes) are cut.
void setCurrentThreadName(std::string_view name);

// The kernel's id of the calling thread.
long currentThreadId();

} // namespace foundation
