#pragma once

namespace ostrel {

// The runtime's version and build as the FPS board and the native context
// report them.
inline constexpr const char* kRuntimeVersion = "1.1.2";
inline constexpr const char* kRuntimeBuild = "24082931";
inline constexpr const char* kRuntimeBuildSuffix = "";

} // namespace ostrel
