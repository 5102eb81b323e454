// The shared looks of the drawn pictures: glyphs of the icon font, channel
// marks, separators, stamps and tags.

#include "IconLooks.h"

#include "HVSDKResourceImages.h"
#include "IconFont.h"

#include <algorithm>
#include <numbers>

namespace {

// Sets the colour used by the next fill, stroke or text call. The drawings below call it again
// between ground and foreground, since cairo keeps one source at a time.
void source(cairo_t* cr, Rgba colour)
{
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
}

} // namespace

IconDrawing glyph(char32_t codepoint, Rgba colour, double scale)
{
    // Captures by value, because the drawing runs after the factory has returned. The shorter side
    // sets the size: on a 120 by 100 image at scale 0.8 the glyph is 80 points.
    return [=](cairo_t* cr, double w, double h) {
        source(cr, colour);
        drawIconGlyph(cr, codepoint, w / 2, h / 2, std::min(w, h) * scale);
    };
}

IconDrawing glyphOnTile(char32_t codepoint, Rgba colour, Rgba ground)
{
    return [=](cairo_t* cr, double w, double h) {
        source(cr, ground);
        roundedRectPath(cr, 0, 0, w, h, std::min(w, h) * 0.22);
        cairo_fill(cr);
        source(cr, colour);
        drawIconGlyph(cr, codepoint, w / 2, h / 2, std::min(w, h) * 0.7);
    };
}

IconDrawing turnedGlyph(char32_t codepoint, Rgba colour, double degrees)
{
    return [=](cairo_t* cr, double w, double h) {
        // Moving the origin to the centre first makes the rotation turn about it, so the glyph is
        // then drawn at (0, 0).
        cairo_translate(cr, w / 2, h / 2);
        cairo_rotate(cr, degrees * std::numbers::pi / 180);
        source(cr, colour);
        drawIconGlyph(cr, codepoint, 0, 0, std::min(w, h) * 0.9);
    };
}

IconDrawing mark(const std::string& initials, Rgba ground)
{
    return [=](cairo_t* cr, double w, double h) {
        source(cr, ground);
        roundedRectPath(cr, 0, 0, w, h, std::min(w, h) * 0.22);
        cairo_fill(cr);
        source(cr, kWhite);
        // One character fills the mark; two share it.
        const auto characters = std::count_if(initials.begin(), initials.end(),
            [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; });
        // Counting bytes that are not UTF-8 continuation bytes counts characters: "支" is three
        // bytes but one character, so a 40-point mark sets it at 23.2 points.
        drawCentredText(cr, initials, w / 2, h / 2, std::min(w, h) * (characters > 1 ? 0.4 : 0.58));
    };
}

IconDrawing dashedLine(Rgba colour)
{
    return [=](cairo_t* cr, double w, double h) {
        source(cr, colour);
        // Dashes scale with the height: at 300 by 1 they are 3 points on, 2 off. A line h wide,
        // centred on h / 2, fills the height exactly.
        const double dash[] = { h * 3, h * 2 };
        cairo_set_dash(cr, dash, 2, 0);
        cairo_set_line_width(cr, h);
        cairo_move_to(cr, 0, h / 2);
        cairo_line_to(cr, w, h / 2);
        cairo_stroke(cr);
    };
}

IconDrawing stamp(const std::string& text, Rgba colour)
{
    return [=](cairo_t* cr, double w, double h) {
        cairo_translate(cr, w / 2, h / 2);
        // With y pointing down, a negative angle tilts the text up to the right.
        cairo_rotate(cr, -12 * std::numbers::pi / 180);
        // The frame's diagonal fits the image once turned.
        const double fw = w * 0.86, fh = h * 0.62;
        source(cr, colour);
        cairo_set_line_width(cr, h * 0.05);
        // At 64 by 36 the frame is about 55 by 22.3, spanning roughly 58.5 by 33.3 once turned.
        roundedRectPath(cr, -fw / 2, -fh / 2, fw, fh, fh * 0.2);
        cairo_stroke(cr);
        cairo_set_line_width(cr, h * 0.025);
        // Moving in 0.07 h on each side takes 0.14 h off both dimensions, keeping the rules
        // concentric.
        roundedRectPath(cr, -fw / 2 + h * 0.07, -fh / 2 + h * 0.07, fw - h * 0.14, fh - h * 0.14, fh * 0.14);
        cairo_stroke(cr);
        drawCentredText(cr, text, 0, 0, fh * 0.5);
    };
}

IconDrawing cornerTag(const std::string& text, Rgba ground)
{
    return [=](cairo_t* cr, double w, double h) {
        const double tw = w * 0.66, th = h * 0.32, inset = w * 0.06;
        source(cr, ground);
        // A radius of half the height gives round ends. At 42 by 42 the tag spans x from 11.76 to
        // 39.48.
        roundedRectPath(cr, w - tw - inset, inset, tw, th, th / 2);
        cairo_fill(cr);
        source(cr, kWhite);
        drawCentredText(cr, text, w - inset - tw / 2, inset + th / 2, th * 0.66);
    };
}

IconDrawing caption(const std::string& text, Rgba colour)
{
    return [=](cairo_t* cr, double w, double h) {
        // Only the height sets the text size, so longer text needs a wider image.
        source(cr, colour);
        drawCentredText(cr, text, w / 2, h / 2, h * 0.6);
    };
}
