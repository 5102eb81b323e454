#pragma once

#include <string_view>
#include <vector>

namespace standin {

// How the platform API expects a path's body: AES-sealed JSON in Base64 with
// the "encode: 1" header, or a plain "key=value&" form without it.
enum class PlatformForm { Encrypted, Form };

struct PlatformPath {
    std::string_view path; // under "/sdk/", as "v1/Login/autoLogin"
    PlatformForm form;
};

// Every path of the platform API with its form.
[[nodiscard]] const std::vector<PlatformPath>& platformPaths();
// The entry of path, or null for a path the API does not have.
[[nodiscard]] const PlatformPath* findPlatformPath(std::string_view path);

} // namespace standin
