#pragma once

#include <string_view>

namespace ostrel {

// True when a "/"-separated path has a ".." segment.
[[nodiscard]] bool hasParentSegment(std::string_view path);

// Whether a path that a script names may be opened: a relative path without a
// ".." component, or an absolute one inside the work directory, the bundle's
// resources, the preload folder or Documents. Empty paths and paths with a NUL
// byte are refused.
[[nodiscard]] bool isScriptPathAllowed(std::string_view path);

} // namespace ostrel
