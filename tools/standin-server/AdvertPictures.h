#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace standin {

// The pictures of the platform's advert, answered to GET
// "/sdk/advert/picture.png" (300 × 150, orange) and "/sdk/advert/close.png"
// (40 × 40 pixels: a white × on a dark round patch); none for any other
// name. PNG bytes.
[[nodiscard]] std::optional<std::string> advertPicture(std::string_view name);

// A PNG of the QR code that holds `text` (black modules on white with the
// quiet zone, four pixels a module); empty when the text cannot be encoded.
// The customer-service page's official-account code, answered to GET
// "/sdk/advert/official.png", holds the address the client reached.
[[nodiscard]] std::string qrCodePicture(const std::string& text);

} // namespace standin
