#pragma once

#include <optional>
#include <string_view>

namespace ui {

// A colour in sRGB with straight (not premultiplied) alpha; every component
// is 0..1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    // Components outside 0..1 (and NaN, as 0) are limited to that range.
    static Color rgba(double red, double green, double blue, double alpha = 1);
    static Color colorWithWhite(double white, double alpha = 1) { return rgba(white, white, white, alpha); }
    // Parses "#RGB", "#RRGGBB" and "#RRGGBBAA"; the "#" may be "0x" or absent
    // and the digits are of either case. nullopt for anything else.
    static std::optional<Color> fromHex(std::string_view text);

    static Color clearColor() { return {}; }
    static Color blackColor() { return {0, 0, 0, 1}; }
    static Color whiteColor() { return {1, 1, 1, 1}; }
    static Color redColor() { return {1, 0, 0, 1}; }
    static Color greenColor() { return {0, 1, 0, 1}; }
    static Color blueColor() { return {0, 0, 1, 1}; }
    static Color yellowColor() { return {1, 1, 0, 1}; }
    static Color orangeColor() { return {1, 0.5, 0, 1}; }
    static Color grayColor() { return {0.5, 0.5, 0.5, 1}; }
    static Color lightGrayColor() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    static Color darkGrayColor() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
    // The system's accent colours of these names.
    static Color systemRedColor() { return {1, 59.0 / 255, 48.0 / 255, 1}; }
    static Color systemBlueColor() { return {0, 122.0 / 255, 1, 1}; }
    static Color systemGreenColor() { return {52.0 / 255, 199.0 / 255, 89.0 / 255, 1}; }
    static Color systemGrayColor() { return {142.0 / 255, 142.0 / 255, 147.0 / 255, 1}; }

    Color withAlpha(double alpha) const { return rgba(red, green, blue, alpha); }
    bool isClear() const { return alpha <= 0; }

    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace ui
