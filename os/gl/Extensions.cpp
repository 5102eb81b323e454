#include "os/gl/Extensions.h"

#include <cstring>

namespace gl {

bool hasExtension(const char* list, const char* name)
{
    if (!list || !name || !*name)
        return false;
    const size_t length = std::strlen(name);
    for (const char* hit = std::strstr(list, name); hit; hit = std::strstr(hit + 1, name)) {
        const bool startOk = hit == list || hit[-1] == ' ';
        const bool endOk = hit[length] == ' ' || hit[length] == '\0';
        if (startOk && endOk)
            return true;
    }
    return false;
}

} // namespace gl
