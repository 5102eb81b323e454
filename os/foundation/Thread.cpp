#include "os/foundation/Thread.h"

#include <pthread.h>
#include <string>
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

} // namespace foundation
