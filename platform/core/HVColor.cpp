/*
 * Builds the palette and turns hex text into colours. The hex entries of the palette go through
 * the same parser that callers use, while the black and white ones are made directly from a white
 * level. The parser trims, upper-cases, strips the prefixes and then insists on six characters; it
 * reports bad length as the clear colour, not as an error.
 */
#include "platform/core/HVColor.h"

#include "platform/core/HVUnicode.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

bool isTrimmed(char16_t c)
{
    // White space and line breaks.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85
        || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
        || c == 0x205F || c == 0x3000;
}

// The pair's leading hex digits as a number, as a hex scanner reads them
// (0 when the pair does not begin with one).
unsigned hexPair(std::u16string_view pair)
{
    // Expects upper-case letters, which the caller has already ensured. Reading stops at the first
    // character that is not a hex digit, so "4G" gives 4 and "G4" gives 0, and a bad digit darkens
    // a channel without rejecting the colour.
    unsigned value = 0;
    for (char16_t c : pair) {
        if (c >= u'0' && c <= u'9')
            value = value * 16 + (c - u'0');
        else if (c >= u'A' && c <= u'F')
            value = value * 16 + (c - u'A' + 10);
        else
            break;
    }
    return value;
}

} // namespace

ui::Color hv_themeColor() { return hv_colorWithHexString("#FAAF3B"); }
ui::Color hv_themeBgColor() { return hv_colorWithHexString("#2a2a2a", 0.9); }
ui::Color hv_themeDarkBgColor() { return ui::Color::colorWithWhite(0, 0.9); }
ui::Color hv_mediumDarkBgColor() { return ui::Color::colorWithWhite(0, 0.6); }
ui::Color hv_mediumWhiteColor() { return ui::Color::colorWithWhite(1, 0.6); }
ui::Color hv_LightWhiteColor() { return ui::Color::colorWithWhite(1, 0.9); }
ui::Color hv_seriousDarkTextColor() { return hv_colorWithHexString("#333333"); }
ui::Color hv_mediumDarkTextColor() { return hv_colorWithHexString("#666666"); }
ui::Color hv_lightDarkTextColor() { return hv_colorWithHexString("#999999"); }
ui::Color hv_themeGreenColor() { return hv_colorWithHexString("#59B54B"); }
ui::Color hv_goldColor() { return hv_colorWithHexString("#FED89D"); }
ui::Color hv_darkGoldColor() { return hv_colorWithHexString("#c1a26c"); }
ui::Color hv_couponPurpleColor() { return hv_colorWithHexString("#C438AA"); }
ui::Color hv_couponOrangeColor() { return hv_colorWithHexString("#FD8400"); }
ui::Color hv_couponRedColor() { return hv_colorWithHexString("#F60000"); }
ui::Color hv_blackBarBgColor() { return hv_colorWithHexString("#323232"); }

ui::Color hv_colorWithHexString(std::string_view text, double alpha)
{
    std::u16string units = hvUtf16(text);
    const auto first = std::find_if_not(units.begin(), units.end(), isTrimmed);
    // base() turns the reverse position into one past the last kept character. For text that is
    // all white space, first is the end and last the beginning, so the comparison below yields an
    // empty string in place of an inverted range.
    const auto last = std::find_if_not(units.rbegin(), units.rend(), isTrimmed).base();
    std::u16string digits = first < last ? std::u16string(first, last) : std::u16string();
    for (char16_t& c : digits) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    // Tested before the prefixes go, so this is only a first filter: "0x1234" passes here, shrinks
    // to four characters and is turned away by the exact test below.
    if (digits.size() < 6)
        return ui::Color::clearColor();
    if (digits.starts_with(u"0X"))
        digits.erase(0, 2);
    // The order of the two removals decides which mixed prefixes work: "0x#FAAF3B" is accepted,
    // "#0xFAAF3B" still has eight characters and becomes clear.
    if (digits.starts_with(u"#"))
        digits.erase(0, 1);
    if (digits.size() != 6)
        return ui::Color::clearColor();
    const std::u16string_view view(digits);
    // Each pair is scaled from 0-255 to 0-1: "FAAF3B" gives 250, 175 and 59 over 255.
    return ui::Color::rgba(hexPair(view.substr(0, 2)) / 255.0, hexPair(view.substr(2, 2)) / 255.0,
        hexPair(view.substr(4, 2)) / 255.0, alpha);
}

ui::Color hv_colorWithColor(const ui::Color& color, double alpha)
{
    return color.withAlpha(alpha);
}
