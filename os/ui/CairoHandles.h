/*
 * Ties Cairo and Pango objects, and saved Cairo drawing state, to C++ scopes so that early returns
 * release them too. The two deleters overload on the pointer type, which lets one deleter serve
 * several unique_ptr aliases.
 */
#pragma once

#include <cairo.h>
#include <glib-object.h>
#include <pango/pango.h>

#include <memory>

namespace ui {

// Owning handles for the Cairo and Pango objects the view layer makes. Each
// releases its object with the library's own release call.

struct CairoDeleter {
    // Drops one reference, so a handle must be given a reference of its own; a borrowed cr needs
    // cairo_reference first.
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
    void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
};

struct PangoDeleter {
    void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
    void operator()(PangoAttrList* list) const { pango_attr_list_unref(list); }
    // Layouts and contexts are GObjects, hence the GObject release call here.
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
    void operator()(PangoContext* context) const { g_object_unref(context); }
    void operator()(PangoLayoutIter* iter) const { pango_layout_iter_free(iter); }
};

using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoDeleter>;
using CairoPatternPtr = std::unique_ptr<cairo_pattern_t, CairoDeleter>;
using CairoFontOptionsPtr = std::unique_ptr<cairo_font_options_t, CairoDeleter>;
using PangoFontDescriptionPtr = std::unique_ptr<PangoFontDescription, PangoDeleter>;
using PangoAttrListPtr = std::unique_ptr<PangoAttrList, PangoDeleter>;
using PangoLayoutPtr = std::unique_ptr<PangoLayout, PangoDeleter>;
using PangoContextPtr = std::unique_ptr<PangoContext, PangoDeleter>;
using PangoLayoutIterPtr = std::unique_ptr<PangoLayoutIter, PangoDeleter>;

// Saves the Cairo state and restores it when the scope ends.
class CairoStateScope {
public:
    // The context is borrowed and must outlive the scope. Saves form a stack, so scopes on one
    // context must end in reverse order.
    explicit CairoStateScope(cairo_t* cr) : m_cr(cr) { cairo_save(m_cr); }
    // Brings back the clip, transformation and source, but not the current path, which Cairo keeps
    // outside the saved state.
    ~CairoStateScope() { cairo_restore(m_cr); }
    // A copy would restore twice for a single save.
    CairoStateScope(const CairoStateScope&) = delete;
    CairoStateScope& operator=(const CairoStateScope&) = delete;

private:
    cairo_t* m_cr;
};

} // namespace ui
