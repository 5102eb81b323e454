#include "os/foundation/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace foundation {

void FileDescriptor::reset(int descriptor)
{
    if (m_descriptor >= 0) {
        // Closing must not hide why an earlier call failed.
        const int saved = errno;
        ::close(m_descriptor);
        errno = saved;
    }
    m_descriptor = descriptor;
}

} // namespace foundation
