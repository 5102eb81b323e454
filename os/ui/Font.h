#pragma once

#include "os/ui/CairoHandles.h"

#include <string>

namespace ui {

// The weights SDK screens ask for. The CJK family on this system has only
// regular and bold faces, so fontconfig draws light and medium with the
// regular face and heavy with the bold one.
enum class FontWeight { Light, Regular, Medium, Bold, Heavy };

// A font: a family (or a comma-separated list of families tried in order), a
// size in points and a weight. Characters the family lacks come from the
// fonts fontconfig finds for them, so Chinese text falls back to Noto Sans CJK
// even under a Latin family. A value type; callable from any thread.
class Font {
public:
    // The system font: Noto Sans CJK SC (Latin and Chinese from one family,
    // like the platform's own UI font), with the system's sans-serif font
    // after it.
    static Font systemFont(double pointSize);
    static Font boldSystemFont(double pointSize);
    static Font systemFont(double pointSize, FontWeight weight);
    // A named family. The size must be above 0; anything else (NaN included)
    // gives the system font's default size, 17.
    static Font fontWithName(const std::string& family, double pointSize, FontWeight weight = FontWeight::Regular);

    const std::string& familyName() const { return m_family; }
    double pointSize() const { return m_pointSize; }
    FontWeight weight() const { return m_weight; }
    Font withSize(double pointSize) const;

    // The Pango description of this font; its size is absolute, in points.
    // The caller owns the result.
    PangoFontDescriptionPtr createDescription() const;
    // The distances from the baseline to the top and bottom of a line and
    // their sum, in points, from the font's metrics.
    double ascender() const;
    double descender() const;
    double lineHeight() const;

    friend bool operator==(const Font&, const Font&) = default;

    static constexpr double kDefaultPointSize = 17;

private:
    Font(std::string family, double pointSize, FontWeight weight);

    std::string m_family;
    double m_pointSize = kDefaultPointSize;
    FontWeight m_weight = FontWeight::Regular;
};

} // namespace ui
