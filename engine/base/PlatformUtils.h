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

// Sets the origin's y of a view's frame, keeping its x, width and height.
// Any view type with frame() and setFrame() of a rectangle with origin and
// size will do, so the base layer needs no view layer. Main thread.
template<typename View>
void setViewOriginY(View& view, double y)
{
    auto frame = view.frame();
    frame.origin.y = y;
    view.setFrame(frame);
}

// Sets the height of a view's frame, keeping its origin and width. Main
// thread.
template<typename View>
void setViewHeight(View& view, double height)
{
    auto frame = view.frame();
    frame.size.height = height;
    view.setFrame(frame);
}

// Receives the script console's lines; the player installs it to show them.
using ConsoleLineForwarder = std::function<void(std::string_view line)>;

// Installs the forwarder (an empty function removes it). Main thread.
void setConsoleLineForwarder(ConsoleLineForwarder forwarder);

// Hands one UTF-8 console line of the script to the installed forwarder; does
// nothing when none is installed. Main thread.
void forwardConsoleLine(std::string_view line);

} // namespace ostrel
