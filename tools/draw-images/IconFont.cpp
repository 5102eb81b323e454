// Glyphs and short labels drawn through Pango, so the icon font is found by
// fontconfig like every other font the views use.

#include "IconFont.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>

namespace {

std::string utf8(char32_t codepoint)
{
    char bytes[6];
    return std::string(bytes, static_cast<size_t>(g_unichar_to_utf8(static_cast<gunichar>(codepoint), bytes)));
}

PangoLayout* layoutFor(cairo_t* cr, const std::string& text, const char* family, PangoWeight weight, double size)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, family);
    pango_font_description_set_weight(font, weight);
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
}

std::vector<char32_t>& missing()
{
    static std::vector<char32_t> codepoints;
    return codepoints;
}

// Whether every run of the layout is set in the family, with no glyph the
// font lacks.
bool setInFamily(PangoLayout* layout, const char* family)
{
    if (pango_layout_get_unknown_glyphs_count(layout) != 0)
        return false;
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    bool found = line != nullptr;
    for (GSList* run = line ? line->runs : nullptr; found && run; run = run->next) {
        PangoFontDescription* used = pango_font_describe(static_cast<PangoGlyphItem*>(run->data)->item->analysis.font);
        const char* usedFamily = pango_font_description_get_family(used);
        found = usedFamily && std::strcmp(usedFamily, family) == 0;
        pango_font_description_free(used);
    }
    return found;
}

// Shows the layout with its ink box centred on (cx, cy): glyphs of an icon
// font carry their own side bearings, so the logical box would shift them.
void showCentred(cairo_t* cr, PangoLayout* layout, double cx, double cy)
{
    PangoRectangle ink {};
    pango_layout_get_extents(layout, &ink, nullptr);
    const double x = cx - (ink.x + ink.width / 2.0) / PANGO_SCALE;
    const double y = cy - (ink.y + ink.height / 2.0) / PANGO_SCALE;
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
}

} // namespace

bool iconFontAvailable()
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* cr = cairo_create(surface);
    // "home", a glyph every version of the font has.
    PangoLayout* layout = layoutFor(cr, utf8(0xE88A), kIconFontFamily, PANGO_WEIGHT_NORMAL, 8);
    const bool found = setInFamily(layout, kIconFontFamily);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return found;
}

void drawIconGlyph(cairo_t* cr, char32_t codepoint, double cx, double cy, double size)
{
    PangoLayout* layout = layoutFor(cr, utf8(codepoint), kIconFontFamily, PANGO_WEIGHT_NORMAL, size);
    if (!setInFamily(layout, kIconFontFamily) && std::ranges::find(missing(), codepoint) == missing().end())
        missing().push_back(codepoint);
    showCentred(cr, layout, cx, cy);
    g_object_unref(layout);
}

void drawCentredText(cairo_t* cr, const std::string& text, double cx, double cy, double size)
{
    PangoLayout* layout = layoutFor(cr, text, "Noto Sans CJK SC", PANGO_WEIGHT_BOLD, size);
    showCentred(cr, layout, cx, cy);
    g_object_unref(layout);
}

const std::vector<char32_t>& missingIconGlyphs()
{
    return missing();
}
