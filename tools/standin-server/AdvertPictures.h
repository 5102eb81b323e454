#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace standin {

// The pictures of the platform's advert, answered to GET
// "/sdk/advert/picture.png" (300 × 150, orange) and "/sdk/advert/close.png"
// (20 × 20, grey); none for any other name.
[[nodiscard]] std::optional<std::string> advertPicture(std::string_view name);

} // namespace standin
