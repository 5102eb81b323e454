/*
 * Builds font values and turns them into Pango descriptions. The factories and withSize all go
 * through the private constructor, which replaces an unusable size, so a stored size is finite and
 * above 0. The line measurements come from TextLayout, which is asked again on each call.
 */
#include "os/ui/Font.h"

#include "os/ui/TextLayout.h"

#include <cmath>
#include <utility>

namespace ui {

namespace {

constexpr const char* kSystemFamily = "Noto Sans CJK SC, sans-serif";

double validSize(double pointSize)
{
    // isfinite turns away NaN and infinity; 0 and negative sizes fail the second test.
    return std::isfinite(pointSize) && pointSize > 0 ? pointSize : Font::kDefaultPointSize;
}

} // namespace

Font::Font(std::string family, double pointSize, FontWeight weight)
    : m_family(std::move(family))
    , m_pointSize(validSize(pointSize))
    , m_weight(weight)
{
}

Font Font::systemFont(double pointSize)
{
    return Font(kSystemFamily, pointSize, FontWeight::Regular);
}

Font Font::systemFont(double pointSize, FontWeight weight)
{
    return Font(kSystemFamily, pointSize, weight);
}

Font Font::boldSystemFont(double pointSize)
{
    return Font(kSystemFamily, pointSize, FontWeight::Bold);
}

Font Font::fontWithName(const std::string& family, double pointSize, FontWeight weight)
{
    // An empty family name selects the system family list.
    return Font(family.empty() ? std::string(kSystemFamily) : family, pointSize, weight);
}

Font Font::withSize(double pointSize) const
{
    return Font(m_family, pointSize, m_weight);
}

namespace {

PangoWeight pangoWeight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::Light:
        return PANGO_WEIGHT_LIGHT;
    case FontWeight::Medium:
        return PANGO_WEIGHT_MEDIUM;
    case FontWeight::Bold:
        return PANGO_WEIGHT_BOLD;
    case FontWeight::Heavy:
        return PANGO_WEIGHT_HEAVY;
    case FontWeight::Regular:
        break;
    }
    // Regular leaves the switch to end here, as does a value outside the enum, so the function
    // returns a weight for either.
    return PANGO_WEIGHT_NORMAL;
}

} // namespace

PangoFontDescriptionPtr Font::createDescription() const
{
    PangoFontDescriptionPtr description(pango_font_description_new());
    pango_font_description_set_family(description.get(), m_family.c_str());
    pango_font_description_set_weight(description.get(), pangoWeight(m_weight));
    // Pango counts in 1/PANGO_SCALE units, 1024 to one, so size 17 is passed as 17408. An absolute
    // size is not scaled by the font map's resolution.
    pango_font_description_set_absolute_size(description.get(), m_pointSize * PANGO_SCALE);
    return description;
}

double Font::ascender() const
{
    return TextLayout::fontMetrics(*this).ascent;
}

double Font::descender() const
{
    return TextLayout::fontMetrics(*this).descent;
}

double Font::lineHeight() const
{
    const TextLayout::Metrics metrics = TextLayout::fontMetrics(*this);
    // The sum treats descent as a positive distance below the baseline.
    return metrics.ascent + metrics.descent;
}

} // namespace ui
