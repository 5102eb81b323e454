#pragma once

#include "os/ui/Font.h"

// Design points scaled to the main screen: ceil(value × shorter side / 375),
// the product and quotient in double precision, rounded up in single
// precision. Signed: a negative value rounds towards zero (on a 414-point
// side 50 gives 56, -50 gives -55). Main thread.
double dp(double designPoints);

// The system font of a design size scaled as dp, in one weight.
ui::Font hv_lightFontOfSize(double size);
ui::Font hv_regularFontOfSize(double size);
ui::Font hv_mediumFontOfSize(double size);
ui::Font hv_boldFontOfSize(double size);
ui::Font hv_heavyFontOfSize(double size);
