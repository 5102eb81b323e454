#pragma once

#include <string>

namespace ostrel {

// The process-wide map from a font name that display-list text uses to the
// font file that draws it. Filled by the script (nrSetCustomFont) and emptied
// when native rendering shuts down. Main thread only.
class CustomFontMap {
public:
    static void set(const std::string& name, const std::string& path);
    // The mapped path, or `name` itself when it is not mapped.
    static std::string resolve(const std::string& name);
    static bool contains(const std::string& name);
    static void clear();
};

} // namespace ostrel
