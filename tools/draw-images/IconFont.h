#pragma once

#include <cairo.h>

#include <string>
#include <vector>

// The icon font the SDK's pictures take their glyphs from: Material Icons as
// Debian packages it (fonts-material-design-icons-iconfont). Glyphs are named
// by their code points in the font's private-use area.
inline constexpr const char* kIconFontFamily = "Material Icons";

// Whether fontconfig resolves the icon font itself, not a fallback: a drawing
// made without it would show empty boxes, so the tool refuses to draw.
[[nodiscard]] bool iconFontAvailable();

// Draws the glyph `codepoint` of the icon font, `size` points tall, centred on
// (cx, cy) in the context's current source.
void drawIconGlyph(cairo_t* cr, char32_t codepoint, double cx, double cy, double size);

// Draws `text` (UTF-8, Chinese included) in a bold face of `size` points
// centred on (cx, cy) in the context's current source.
void drawCentredText(cairo_t* cr, const std::string& text, double cx, double cy, double size);

// The code points asked of drawIconGlyph that the icon font does not have,
// in the order first asked.
const std::vector<char32_t>& missingIconGlyphs();
