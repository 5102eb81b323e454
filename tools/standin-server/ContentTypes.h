#pragma once

#include <string_view>

namespace standin {

// The Content-Type for a file name, chosen by its extension without regard to
// case. Unknown extensions, and names without one, are served as
// "application/octet-stream".
[[nodiscard]] std::string_view contentTypeFor(std::string_view fileName);

} // namespace standin
