#pragma once

#include "os/ui/Color.h"

#include <string_view>

// The SDK's colour palette and its hex colours. Callable from any thread.

ui::Color hv_themeColor();          // #FAAF3B
ui::Color hv_themeBgColor();        // #2a2a2a at 0.9
ui::Color hv_themeDarkBgColor();    // black at 0.9
ui::Color hv_mediumDarkBgColor();   // black at 0.6
ui::Color hv_mediumWhiteColor();    // white at 0.6
ui::Color hv_LightWhiteColor();     // white at 0.9
ui::Color hv_seriousDarkTextColor(); // #333333
ui::Color hv_mediumDarkTextColor(); // #666666
ui::Color hv_lightDarkTextColor();  // #999999
ui::Color hv_themeGreenColor();     // #59B54B
ui::Color hv_goldColor();           // #FED89D
ui::Color hv_darkGoldColor();       // #c1a26c
ui::Color hv_couponPurpleColor();   // #C438AA
ui::Color hv_couponOrangeColor();   // #FD8400
ui::Color hv_couponRedColor();      // #F60000
ui::Color hv_blackBarBgColor();     // #323232

// Six hex digits after an optional "0x" and then an optional "#", white space
// around them ignored. Unlike ui::Color::fromHex, anything shorter than six
// characters (so "#abc") or of another length is the clear colour.
ui::Color hv_colorWithHexString(std::string_view text, double alpha = 1);
// The colour with another alpha.
ui::Color hv_colorWithColor(const ui::Color& color, double alpha);
