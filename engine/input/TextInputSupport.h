#pragma once

#include "os/ui/Color.h"
#include "os/ui/Geometry.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <optional>
#include <string>

namespace ui {
class TextField;
class TextView;
} // namespace ui

namespace ostrel {

// Small rules shared by the edit boxes and the keyboard bar of the text
// input. Main thread.

// The opaque colour of a 0xRRGGBB value (higher bits are ignored).
[[nodiscard]] ui::Color opaqueColorFromRGB(int32_t rgb);

// Cuts the view's text to its first `limit` composed characters (grapheme
// clusters) when the limit is 0 or more and the text is longer than that in
// UTF-16 units. The cut text is put into the view only when it changed the
// length and no input-method composition is pending, so a composition at the
// limit stays until it is committed. Returns the cut text either way (the
// whole text when nothing was cut).
std::string applyTextFieldMaxLength(ui::TextField& field, int32_t limit);
std::string applyTextMaxLength(ui::TextView& view, int32_t limit);

// The text cut to `limit` composed characters when the limit is above 0;
// otherwise the whole text.
[[nodiscard]] std::string cutToMaxLength(const std::string& text, int32_t limit);

// Keyboard frame tests against the main screen's bounds. On screen: the
// frame has a size (truncated to integers) and starts above the screen's
// bottom. Undocked (a floating or split keyboard): it does not span the
// screen's width from its left edge, or it ends above the screen's bottom.
[[nodiscard]] bool isKeyboardOnScreen(const ui::Rect& frame);
[[nodiscard]] bool isKeyboardUndocked(const ui::Rect& frame);

// Members of the configuration objects. jsonMember gives null when the value
// is no object or has no such member. A number reads as itself, a text as its
// leading number ("12px" gives 12, "abc" 0); anything else gives the
// fallback. Integers are truncated and limited to 32 bits.
[[nodiscard]] const rapidjson::Value* jsonMember(const rapidjson::Value& object, const char* name);
[[nodiscard]] double jsonNumber(const rapidjson::Value* value, double fallback = 0);
[[nodiscard]] int32_t jsonInteger(const rapidjson::Value* value, int32_t fallback = 0);
// Only a JSON string gives a text.
[[nodiscard]] std::optional<std::string> jsonString(const rapidjson::Value* value);

} // namespace ostrel
