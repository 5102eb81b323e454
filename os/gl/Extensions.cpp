/*
 * Matches names in blank-separated extension lists and filters GL's own list through one
 * process-wide set of hidden names; with nothing hidden, GL's string is passed on untouched.
 */
#include "os/gl/Extensions.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace gl {

namespace {

std::vector<std::string>& hiddenExtensions()
{
    static std::vector<std::string> names;
    return names;
}

} // namespace

bool hasExtension(const char* list, const char* name)
{
    if (!list || !name || !*name)
        return false;
    const size_t length = std::strlen(name);
    // A hit inside a longer name must not end the search: for "GL_EXT_a" in "GL_EXT_ab GL_EXT_a",
    // the hit at 0 is followed by 'b', so the search resumes at 1 and accepts the hit at 10.
    for (const char* hit = std::strstr(list, name); hit; hit = std::strstr(hit + 1, name)) {
        const bool startOk = hit == list || hit[-1] == ' ';
        const bool endOk = hit[length] == ' ' || hit[length] == '\0';
        if (startOk && endOk)
            return true;
    }
    return false;
}

const char* glExtensionList()
{
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const std::vector<std::string>& hidden = hiddenExtensions();
    if (!list || hidden.empty())
        return list;
    // Outlives the call because the returned pointer refers to its buffer; the next filtered call
    // on this thread rewrites it.
    thread_local std::string filtered;
    filtered.clear();
    std::istringstream names(list);
    for (std::string name; names >> name;) {
        if (std::find(hidden.begin(), hidden.end(), name) != hidden.end())
            continue;
        if (!filtered.empty())
            filtered += ' ';
        filtered += name;
    }
    return filtered.c_str();
}

void setHiddenGLExtensions(std::vector<std::string> names)
{
    hiddenExtensions() = std::move(names);
}

} // namespace gl
