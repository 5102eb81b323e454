#pragma once

#include <cairo.h>

#include <functional>
#include <string>

// How a row of the image tables is drawn: factories for the looks the SDK's
// pictures share, each returning the drawing for a context scaled to points.
using IconDrawing = std::function<void(cairo_t* context, double width, double height)>;

struct Rgba {
    double r, g, b, a = 1;
};

inline constexpr Rgba kThemeColour { 0xFA / 255.0, 0xAF / 255.0, 0x3B / 255.0 };
inline constexpr Rgba kWhite { 1, 1, 1 };
inline constexpr Rgba kFaintWhite { 1, 1, 1, 0.5 };

// A glyph of the icon font in the colour, its em `scale` of the image's
// shorter side, centred, on a clear ground.
IconDrawing glyph(char32_t codepoint, Rgba colour, double scale = 1.0);
// The glyph in `colour` on a rounded square of `ground` filling the image.
IconDrawing glyphOnTile(char32_t codepoint, Rgba colour, Rgba ground);
// The glyph turned by `degrees` (clockwise), for pictures that come in a
// left and a right hand.
IconDrawing turnedGlyph(char32_t codepoint, Rgba colour, double degrees);
// A channel's mark: a rounded square of `ground` with one or two white
// characters, the channel's initial, in its middle.
IconDrawing mark(const std::string& initials, Rgba ground);
// A dashed hairline across the image's width, for separators laid out at
// their own height.
IconDrawing dashedLine(Rgba colour);
// A rubber stamp: a tilted double-ruled frame with its text, in one colour
// a little worn (not quite opaque).
IconDrawing stamp(const std::string& text, Rgba colour);
// A small tag with its text in the image's top-right corner; the rest of the
// image is clear so the row under it stays readable.
IconDrawing cornerTag(const std::string& text, Rgba ground);
// Short text (a few characters) in the colour, centred, sized to the height.
IconDrawing caption(const std::string& text, Rgba colour);
