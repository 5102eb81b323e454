/*
 * Scales design sizes to the screen and builds system fonts from them; callers pass the font
 * functions unscaled sizes.
 */
#include "platform/core/HVFont.h"

#include "os/ui/Screen.h"

#include <algorithm>
#include <cmath>

double dp(double designPoints)
{
    const ui::Rect screen = ui::Screen::mainScreen().bounds();
    // The shorter side gives the same result in portrait and landscape.
    const double shorter = std::min(screen.size.width, screen.size.height);
    // Narrowing to float drops tiny double-precision excess that ceil would raise to the next
    // point. On a 390-point side 16 gives 16.64, so 17.
    return std::ceil(static_cast<float>(designPoints * shorter / 375));
}

ui::Font hv_lightFontOfSize(double size) { return ui::Font::systemFont(dp(size), ui::FontWeight::Light); }
ui::Font hv_regularFontOfSize(double size) { return ui::Font::systemFont(dp(size), ui::FontWeight::Regular); }
ui::Font hv_mediumFontOfSize(double size) { return ui::Font::systemFont(dp(size), ui::FontWeight::Medium); }
ui::Font hv_boldFontOfSize(double size) { return ui::Font::systemFont(dp(size), ui::FontWeight::Bold); }
ui::Font hv_heavyFontOfSize(double size) { return ui::Font::systemFont(dp(size), ui::FontWeight::Heavy); }
