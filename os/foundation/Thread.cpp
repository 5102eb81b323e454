#include "os/foundation/Thread.h"

#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace foundation {

void setCurrentThreadName(std::string_view name)
{
    std::string cut(name.substr(0, 15));
    pthread_setname_np(pthread_self(), cut.c_str());
}

long currentThreadId()
{
    return static_cast<long>(syscall(SYS_gettid));
}

bool raiseCurrentThreadPriority()
{
    // Low among real-time priorities: the thread wakes ahead of every
    // ordinary thread, yet never ahead of the system's own real-time work.
    constexpr int kRealTimePriority = 10;
    // Well above ordinary threads, with room left above it for the system.
    constexpr int kNiceValue = -10;
    sched_param parameters {};
    parameters.sched_priority = kRealTimePriority;
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &parameters) == 0)
        return true;
    // Linux takes a thread id where the call names a process.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(currentThreadId()), kNiceValue) == 0;
}

} // namespace foundation
