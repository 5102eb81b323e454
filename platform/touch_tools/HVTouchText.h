#pragma once

#include <cstdint>
#include <optional>
#include <string>

// How the touch tools' number fields read what the player typed.

// The text's leading integer: spaces, an optional sign, then digits; 0
// without digits; saturated at the limits of a signed 64-bit number.
int64_t hvTouchIntegerValue(const std::string& text);

// A tap point field's value: a non-empty text made only of digits and "."
// gives its integer part ("." gives 0), saturated at the unsigned 64-bit
// maximum; any other text, the empty one included, gives none.
std::optional<uint64_t> hvTouchPointFieldValue(const std::string& text);
