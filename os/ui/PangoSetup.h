#pragma once

#include "os/ui/CairoHandles.h"
#include "os/ui/TextLayout.h"

namespace ui {

// The Pango set-up TextLayout and EditableTextLayout share, so that labels
// and editable text measure and draw alike. Contexts get unhinted metrics at
// 72 dots per inch: sizes are points and a text's size is the same at every
// scale, so what it measures at scale 1 is what it draws on a 3× screen.
// Main thread.

// A context for measuring without a drawing target.
PangoContextPtr createMeasuringContext();
// A layout for drawing into cr, or for measuring when cr is null.
PangoLayoutPtr createTextLayout(cairo_t* cr);
// The attribute list every layout's text starts from: a word broken for lack
// of room breaks between two characters with nothing added, as a phone's
// text does (Pango would end the line with a hyphen).
PangoAttrListPtr createTextAttributes();
// Pango's alignment of wrapped lines for an alignment (Natural and
// Justified lines start at the left).
PangoAlignment pangoAlignment(TextAlignment alignment);

} // namespace ui
