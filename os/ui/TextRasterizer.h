#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;

namespace ui {

// How a face is made beyond its family and size.
struct TextFaceOptions {
    bool bold = false;
    // Horizontal shear of the glyphs per unit of height above the baseline
    // (0 for upright text); it slants glyphs without changing advances.
    double shear = 0;
};

// The typographic box of one line, in pixels, with y up from the baseline:
// y is the (negative) depth of the lowest descent, height the distance from
// there to the highest ascent.
struct TextLineBounds {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool hasGlyphs = false;
};

// How drawLine paints the glyphs.
struct TextLineStyle {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    // Outlines the glyphs with a line of lineWidth pixels (round caps and
    // joins) instead of filling them.
    bool stroke = false;
    double lineWidth = 0;
};

// A destination for drawLine: premultiplied RGBA bytes, rows top first,
// width·4 bytes per row. The caller owns the bytes.
struct RgbaBitmapView {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// One font of a family, size and weight, set up to lay out single lines of
// text with Pango and draw them with Cairo. Lines are measured unhinted, with
// glyph advances not rounded to whole pixels, so a text measures the same at
// every size it is drawn at and widths are fractional. Tabs, line feeds, form
// feeds and carriage returns count as spaces: a line never breaks. Text that
// is not valid UTF-8 has its bad bytes replaced before use (see validUtf8).
//
// Thread: main thread only. Move-only; the caller owns it.
class TextRasterizer {
public:
    // `family` is a family name, a comma-separated list of them, or empty for
    // the default family; the platform's Chinese families stand for the
    // installed ones (FontRegistry::installedFamily). `pixelSize` is the em
    // size in pixels; sizes that are not finite or not above 0 lay nothing out
    // (every width and metric is 0), and sizes are limited to kMaxPixelSize.
    TextRasterizer(const std::string& family, double pixelSize, const TextFaceOptions& options);
    ~TextRasterizer();
    TextRasterizer(TextRasterizer&&) noexcept;
    TextRasterizer& operator=(TextRasterizer&&) noexcept;

    // The family of the font the name resolved to (a fallback family when the
    // system has no font of that name).
    [[nodiscard]] const std::string& familyName() const { return m_familyName; }
    // The font's distances above and below the baseline, in pixels.
    [[nodiscard]] double ascent() const { return m_ascent; }
    [[nodiscard]] double descent() const { return m_descent; }

    // The advance width of the text as one line.
    [[nodiscard]] double textWidth(std::string_view text) const;
    [[nodiscard]] TextLineBounds lineBounds(std::string_view text) const;
    // The byte offsets at which the text's user-perceived characters (a base
    // character with its combining marks, a surrogate pair) begin, ascending,
    // followed by the text's length. Offsets refer to validUtf8(text).
    [[nodiscard]] std::vector<size_t> characterStarts(std::string_view text) const;

    // Draws the text as one line with its baseline's start at (originX,
    // baselineY) from the bitmap's top-left, over what the bitmap holds.
    // False when Cairo cannot draw into the bitmap.
    bool drawLine(std::string_view text, const TextLineStyle& style, double originX, double baselineY,
        const RgbaBitmapView& bitmap) const;

    // The text with every invalid byte sequence replaced by U+FFFD.
    [[nodiscard]] static std::string validUtf8(std::string_view text);

    // The largest em size laid out: as large as the largest texture a GL
    // device offers, and well inside what FreeType and Pango can scale to.
    static constexpr double kMaxPixelSize = 16384;

private:
    struct Impl;

    // Fills or strokes the line at the origin of cr's user space.
    void paintLine(cairo_t* cr, std::string_view text, const TextLineStyle& style) const;

    std::unique_ptr<Impl> m_impl;
    std::string m_familyName;
    double m_ascent = 0;
    double m_descent = 0;
};

} // namespace ui
