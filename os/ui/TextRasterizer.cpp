/*
 * Lays out one line of text with Pango and measures it or paints it with Cairo. The constructor
 * builds a context and a font description once: measuring uses both, while painting takes only the
 * description and pairs it with a new context matched to the target's matrix. Text goes through
 * validUtf8 and then lineText before layout, so offsets from characterStarts also hold in the
 * laid-out line. drawLine reorders the caller's pixels in place for Cairo and back again
 * afterwards. An unusable size leaves the Impl null, which lineBounds and drawLine check before
 * any layout.
 */
#include "os/ui/TextRasterizer.h"

#include "os/ui/CairoHandles.h"
#include "os/ui/FontRegistry.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ui {

namespace {

// Han characters that the named family lacks come from the fallback fonts;
// the games are made for Simplified Chinese, so their forms come first.
constexpr const char* kFallbackLanguage = "zh-cn";

PangoContextPtr createContext()
{
    PangoContextPtr context(pango_font_map_create_context(pango_cairo_font_map_get_default()));
    CairoFontOptionsPtr options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context.get(), options.get());
    pango_context_set_language(context.get(), pango_language_from_string(kFallbackLanguage));
    // Glyphs advance by the font's exact widths: whole-pixel advances would
    // make a long line of narrow letters measure up to a tenth too wide, and
    // games centre and wrap text by what it measures.
    pango_context_set_round_glyph_positions(context.get(), FALSE);
    return context;
}

PangoFontDescriptionPtr createDescription(const std::string& family, double pixelSize, bool bold)
{
    PangoFontDescriptionPtr description(pango_font_description_new());
    const std::string resolved = family.empty() ? FontRegistry::defaultFamily() : FontRegistry::installedFamily(family);
    pango_font_description_set_family(description.get(), resolved.c_str());
    pango_font_description_set_weight(description.get(), bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size is in device units, so no points-to-pixels conversion applies: 16 pixels
    // become 16 * 1024 = 16384 Pango units.
    pango_font_description_set_absolute_size(description.get(), pixelSize * PANGO_SCALE);
    return description;
}

// A canvas line never breaks: the whitespace that would break it counts as a
// space, which keeps every byte offset where it was.
std::string lineText(std::string_view text)
{
    std::string line = TextRasterizer::validUtf8(text);
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r'; }, ' ');
    return line;
}

double fromPango(int units)
{
    return static_cast<double>(units) / PANGO_SCALE;
}

// Cairo's ARGB32 pixels are native-endian words; the bitmap's are RGBA bytes.
void rgbaToCairo(const RgbaBitmapView& bitmap)
{
    const size_t count = static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = bitmap.pixels + i * 4;
        // RGBA bytes 10 20 30 FF give the word 0xFF102030, which a little-endian machine stores as
        // 30 20 10 FF. The colours are already premultiplied, as Cairo expects, so they only
        // change places.
        const uint32_t word = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        std::memcpy(p, &word, 4);
    }
}

// Undoes rgbaToCairo. Taking the channels out by shifts rather than by byte position gives the
// same result on either byte order.
void cairoToRgba(const RgbaBitmapView& bitmap)
{
    const size_t count = static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = bitmap.pixels + i * 4;
        uint32_t word = 0;
        std::memcpy(&word, p, 4);
        p[0] = static_cast<uint8_t>(word >> 16);
        p[1] = static_cast<uint8_t>(word >> 8);
        p[2] = static_cast<uint8_t>(word);
        p[3] = static_cast<uint8_t>(word >> 24);
    }
}

} // namespace

struct TextRasterizer::Impl {
    PangoContextPtr context;
    PangoFontDescriptionPtr description;
    double shear = 0;

    PangoLayoutPtr layout(std::string_view text) const { return layout(context.get(), text); }

    PangoLayoutPtr layout(PangoContext* in, std::string_view text) const
    {
        PangoLayoutPtr result(pango_layout_new(in));
        pango_layout_set_font_description(result.get(), description.get());
        pango_layout_set_single_paragraph_mode(result.get(), TRUE);
        const std::string line = lineText(text);
        // Pango copies the bytes, so the local string may end with this call.
        pango_layout_set_text(result.get(), line.data(), static_cast<int>(line.size()));
        return result;
    }
};

TextRasterizer::TextRasterizer(const std::string& family, double pixelSize, const TextFaceOptions& options)
{
    // Returning here leaves m_impl null and the metrics at 0, the state in which every text
    // measures as zero.
    if (!std::isfinite(pixelSize) || pixelSize <= 0)
        return;
    m_impl = std::make_unique<Impl>();
    m_impl->context = createContext();
    m_impl->description = createDescription(family, std::min(pixelSize, kMaxPixelSize), options.bold);
    // A shear that is not finite would spoil the drawing matrix, so it falls back to upright.
    m_impl->shear = std::isfinite(options.shear) ? options.shear : 0;

    // The loaded font is a reference owned here and released at the end. It serves only the
    // metrics and the name; layouts find their fonts through the description.
    PangoFont* font = pango_context_load_font(m_impl->context.get(), m_impl->description.get());
    if (!font)
        return;
    PangoFontMetrics* metrics = pango_font_get_metrics(font, nullptr);
    m_ascent = fromPango(pango_font_metrics_get_ascent(metrics));
    m_descent = fromPango(pango_font_metrics_get_descent(metrics));
    pango_font_metrics_unref(metrics);
    PangoFontDescriptionPtr actual(pango_font_describe(font));
    // The name belongs to the description, so it is copied before that goes out of scope.
    if (const char* name = pango_font_description_get_family(actual.get()))
        m_familyName = name;
    g_object_unref(font);
}

// Defaulted here because the unique_ptr needs the complete Impl to destroy it. A moved-from object
// has a null m_impl and measures text as empty.
TextRasterizer::~TextRasterizer() = default;
TextRasterizer::TextRasterizer(TextRasterizer&&) noexcept = default;
TextRasterizer& TextRasterizer::operator=(TextRasterizer&&) noexcept = default;

double TextRasterizer::textWidth(std::string_view text) const
{
    return lineBounds(text).width;
}

TextLineBounds TextRasterizer::lineBounds(std::string_view text) const
{
    if (!m_impl || text.empty())
        return {};
    PangoLayoutPtr layout = m_impl->layout(text);
    // The line belongs to the layout, which must stay alive while the line is read.
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout.get(), 0);
    if (!line)
        return {};
    PangoRectangle logical {};
    pango_layout_line_get_extents(line, nullptr, &logical);
    TextLineBounds bounds;
    bounds.x = fromPango(logical.x);
    // Pango's y runs downward from the baseline. A logical box with y -12 and height 15 ends 3
    // below it, so bounds.y is -3 and the top, y + height, is 12.
    bounds.y = -fromPango(logical.y + logical.height);
    bounds.width = fromPango(logical.width);
    bounds.height = fromPango(logical.height);
    bounds.hasGlyphs = line->runs != nullptr;
    return bounds;
}

std::vector<size_t> TextRasterizer::characterStarts(std::string_view text) const
{
    const std::string valid = validUtf8(text);
    const glong count = g_utf8_strlen(valid.data(), static_cast<gssize>(valid.size()));
    // Pango fills one entry per character plus one for the position after the last, hence count +
    // 1.
    std::vector<PangoLogAttr> attributes(static_cast<size_t>(count) + 1);
    pango_get_log_attrs(valid.data(), static_cast<int>(valid.size()), -1, pango_language_from_string(kFallbackLanguage),
        attributes.data(), static_cast<int>(attributes.size()));
    std::vector<size_t> starts;
    const char* p = valid.data();
    for (glong i = 0; i < count; ++i) {
        // For "e", U+0301, "x" (1 + 2 + 1 bytes) the mark is no cursor position, so the result is
        // 0, 3, 4. Empty text gives just 0.
        if (i == 0 || attributes[static_cast<size_t>(i)].is_cursor_position)
            starts.push_back(static_cast<size_t>(p - valid.data()));
        p = g_utf8_next_char(p);
    }
    starts.push_back(valid.size());
    return starts;
}

bool TextRasterizer::drawLine(std::string_view text, const TextLineStyle& style, double originX, double baselineY,
    const RgbaBitmapView& bitmap) const
{
    // Cairo works directly on the caller's rows, so the stride it requires must be exactly
    // width·4.
    if (!bitmap.pixels || bitmap.width <= 0 || bitmap.height <= 0
        || cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, bitmap.width) != bitmap.width * 4)
        return false;
    // Having nothing to draw counts as success and leaves the pixels untouched.
    if (!m_impl || text.empty())
        return true;
    rgbaToCairo(bitmap);
    CairoSurfacePtr surface(cairo_image_surface_create_for_data(bitmap.pixels, CAIRO_FORMAT_ARGB32, bitmap.width,
        bitmap.height, bitmap.width * 4));
    CairoPtr cr(cairo_create(surface.get()));
    // Cairo reports a failed surface or context through the status, not through a null pointer.
    const bool drawn = cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS;
    if (drawn) {
        cairo_translate(cr.get(), originX, baselineY);
        if (m_impl->shear != 0) {
            // Glyphs lean right above the baseline; y runs downward here.
            cairo_matrix_t shear;
            // This maps x to x - shear * y: with shear 0.25, a point 8 above the baseline (y = -8)
            // moves right by 2. Coming after the translation, it leaves the baseline in place.
            cairo_matrix_init(&shear, 1, 0, -m_impl->shear, 1, 0, 0);
            cairo_transform(cr.get(), &shear);
        }
        paintLine(cr.get(), text, style);
    }
    // The context and surface must be finished with the buffer before its bytes are reordered. The
    // conversion back also runs when nothing was drawn, or the caller would be left with Cairo's
    // byte order.
    cr.reset();
    cairo_surface_flush(surface.get());
    surface.reset();
    cairoToRgba(bitmap);
    return drawn;
}

void TextRasterizer::paintLine(cairo_t* cr, std::string_view text, const TextLineStyle& style) const
{
    // Glyphs are shaped for their context's matrix, which must be the
    // drawing's (with the shear) or Cairo draws them upright; a context of
    // their own keeps the measuring one at the identity.
    PangoContextPtr context = createContext();
    // Must run after drawLine has set the translation and shear, and before the layout is made,
    // since it copies cr's current matrix.
    pango_cairo_update_context(cr, context.get());
    PangoLayoutPtr layout = m_impl->layout(context.get(), text);
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout.get(), 0);
    if (!line)
        return;
    cairo_set_source_rgb(cr, style.red / 255.0, style.green / 255.0, style.blue / 255.0);
    // Pango places the baseline's left end at the current point, both when filling and when
    // building the path.
    cairo_move_to(cr, 0, 0);
    if (!style.stroke) {
        pango_cairo_show_layout_line(cr, line);
        return;
    }
    pango_cairo_layout_line_path(cr, line);
    cairo_set_line_width(cr, style.lineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

std::string TextRasterizer::validUtf8(std::string_view text)
{
    // Validation with an explicit length also rejects zero bytes, so those take the replacement
    // path below.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return std::string(text);
    // Replacement can lengthen the text: "a", a bad byte, "b" grows from 3 bytes to 5, as U+FFFD
    // takes three. Offsets into the result therefore may not fit the original.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

} // namespace ui
