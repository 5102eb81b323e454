#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace ostrel {

// When the text is longer than n UTF-16 units, the part before the user-
// perceived character (grapheme cluster) that contains unit n, so that no
// emoji, surrogate pair or combining sequence is cut in half; otherwise the
// whole text. Any thread.
[[nodiscard]] std::u16string truncateToComposedCharacters(std::u16string_view text, size_t n);

// The translation of a standard button title ("Cancel", "OK" …) from the UI
// toolkit's own bundle ("com.apple.UIKit") in the user's first preferred
// language; the key itself when there is no such bundle or translation.
// Main thread.
[[nodiscard]] std::string uikitLocalizedString(std::string_view key);

// Receives the script console's lines; the player installs it to show them.
using ConsoleLineForwarder = std::function<void(std::string_view line)>;

// Installs the forwarder (an empty function removes it). Main thread.
void setConsoleLineForwarder(ConsoleLineForwarder forwarder);

// Hands one UTF-8 console line of the script to the installed forwarder; does
// nothing when none is installed. Main thread.
void forwardConsoleLine(std::string_view line);

} // namespace ostrel
