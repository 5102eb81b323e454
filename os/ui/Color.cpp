/*
 * Builds colours from numbers or from hex text. Both routes end in rgba, which limits each
 * component as it stores it.
 */
#include "os/ui/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ui {

namespace {

double limited(double value)
{
    // NaN is tested first because std::clamp would hand it back unchanged: it compares neither
    // below 0 nor above 1.
    return std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
}

std::optional<unsigned> hexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return std::nullopt;
}

} // namespace

Color Color::rgba(double red, double green, double blue, double alpha)
{
    return {limited(red), limited(green), limited(blue), limited(alpha)};
}

std::optional<Color> Color::fromHex(std::string_view text)
{
    if (text.starts_with('#'))
        text.remove_prefix(1);
    else if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    if (text.size() != 3 && text.size() != 6 && text.size() != 8)
        return std::nullopt;

    uint32_t value = 0;
    for (char ch : text) {
        std::optional<unsigned> digit = hexDigit(ch);
        if (!digit)
            return std::nullopt;
        // Eight digits of four bits fill the 32 bits exactly, so the length check above keeps
        // digits from being shifted out.
        value = value << 4 | *digit;
    }
    if (text.size() == 3) {
        // Each digit stands for a doubled pair: "F80" is "FF8800".
        const uint32_t r = value >> 8 & 0xF, g = value >> 4 & 0xF, b = value & 0xF;
        // Times 17 doubles a digit: 8 gives 136, which is 0x88, and F gives 255.
        return rgba(r * 17 / 255.0, g * 17 / 255.0, b * 17 / 255.0);
    }
    // Appends an opaque alpha, so FF8800 becomes FF8800FF and unpacks like eight digits.
    if (text.size() == 6)
        value = value << 8 | 0xFF;
    return rgba((value >> 24 & 0xFF) / 255.0, (value >> 16 & 0xFF) / 255.0,
        (value >> 8 & 0xFF) / 255.0, (value & 0xFF) / 255.0);
}

} // namespace ui
