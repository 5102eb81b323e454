/*
 * Builds Pango contexts, layouts and attribute lists that share one set of font options. Both
 * kinds of context, the free-standing one and the one Pango makes for a cairo target, go through
 * configureContext, so line breaks found while measuring hold when drawing.
 */
#include "os/ui/PangoSetup.h"

#include <pango/pangocairo.h>

namespace ui {

namespace {

void configureContext(PangoContext* context)
{
    CairoFontOptionsPtr options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options.get());
    // At 72 dots per inch a point is one cairo unit, so a 17 point font is 17 units.
    pango_cairo_context_set_resolution(context, 72);
}

} // namespace

PangoContextPtr createMeasuringContext()
{
    PangoContextPtr context(pango_font_map_create_context(pango_cairo_font_map_get_default()));
    configureContext(context.get());
    return context;
}

PangoLayoutPtr createTextLayout(cairo_t* cr)
{
    if (!cr) {
        PangoContextPtr context = createMeasuringContext();
        // The layout keeps its own reference to the context, which therefore outlives the local
        // handle.
        return PangoLayoutPtr(pango_layout_new(context.get()));
    }
    PangoLayoutPtr layout(pango_cairo_create_layout(cr));
    configureContext(pango_layout_get_context(layout.get()));
    // The layout was made before its context changed, so it must be told to drop anything worked
    // out under the old settings.
    pango_layout_context_changed(layout.get());
    return layout;
}

PangoAttrListPtr createTextAttributes()
{
    PangoAttrListPtr attributes(pango_attr_list_new());
    // Over the whole text, whatever its length.
    pango_attr_list_insert(attributes.get(), pango_attr_insert_hyphens_new(FALSE));
    return attributes;
}

PangoAlignment pangoAlignment(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::Center:
        return PANGO_ALIGN_CENTER;
    case TextAlignment::Right:
        return PANGO_ALIGN_RIGHT;
    default:
        return PANGO_ALIGN_LEFT;
    }
}

} // namespace ui
