// The voice-effect presets: a round badge with a small sound-wave mark whose
// bars differ from preset to preset, dim on a grey disc as offered and white
// on the theme colour with a ring when chosen.

#include "VoiceEffectImages.h"

#include <algorithm>
#include <array>
#include <numbers>
#include <string>

namespace {

// The theme colour's byte values, divided by 255 into the range from 0 to 1 that cairo takes.
constexpr double kPresetTheme[3] = { 0xFA / 255.0, 0xAF / 255.0, 0x3B / 255.0 };

// Five bar heights, as fractions of the badge, give each preset its mark;
// all zero draws the flat line of "no effect".
struct Preset {
    // The file's name inside the bundle, also the stem of the chosen look's name.
    const char* name;
    // Each fraction is a bar's full height, half above the middle and half below, without the
    // round ends.
    std::array<double, 5> bars;
};

constexpr Preset kPresets[] = {
    { "voice_setting_none", { 0, 0, 0, 0, 0 } },
    { "voice_setting_xionghaizi", { 0.16, 0.34, 0.2, 0.38, 0.14 } },
    { "voice_setting_luoli", { 0.1, 0.22, 0.4, 0.22, 0.1 } },
    { "voice_setting_dashu", { 0.36, 0.26, 0.16, 0.26, 0.36 } },
    { "voice_setting_jinshu", { 0.4, 0.12, 0.4, 0.12, 0.4 } },
    { "voice_setting_ganmao", { 0.12, 0.18, 0.12, 0.18, 0.12 } },
    { "voice_setting_waiguoren", { 0.2, 0.4, 0.1, 0.3, 0.2 } },
    { "voice_setting_kunshou", { 0.42, 0.34, 0.42, 0.34, 0.42 } },
    { "voice_setting_feizhai", { 0.3, 0.36, 0.3, 0.36, 0.3 } },
    { "voice_setting_dianliu", { 0.08, 0.42, 0.08, 0.42, 0.08 } },
    { "voice_setting_jixie", { 0.3, 0.3, 0.14, 0.3, 0.3 } },
    { "voice_setting_konglin", { 0.06, 0.16, 0.3, 0.44, 0.3 } },
    { "voice_setting_KTV", { 0.14, 0.3, 0.44, 0.3, 0.14 } },
    { "voice_setting_xiaofangzi", { 0.18, 0.24, 0.18, 0.12, 0.06 } },
    { "voice_setting_dafangzi", { 0.44, 0.36, 0.28, 0.2, 0.12 } },
    { "voice_setting_dicheng", { 0.24, 0.2, 0.16, 0.12, 0.08 } },
    { "voice_setting_hongliang", { 0.2, 0.44, 0.44, 0.44, 0.2 } },
    { "voice_setting_cixing", { 0.26, 0.4, 0.26, 0.4, 0.26 } },
};

void drawBadge(cairo_t* cr, double w, double h, const std::array<double, 5>& bars, bool selected)
{
    const double side = std::min(w, h);
    const double cx = w / 2, cy = h / 2;
    // This drops any current point, so no line runs from an earlier shape to the start of the
    // disc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, side * 0.46, 0, 2 * std::numbers::pi);
    if (selected)
        cairo_set_source_rgba(cr, kPresetTheme[0], kPresetTheme[1], kPresetTheme[2], 1);
    else
        cairo_set_source_rgba(cr, 1, 1, 1, 0.14);
    cairo_fill(cr);
    if (selected) {
        cairo_set_line_width(cr, side * 0.04);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_arc(cr, cx, cy, side * 0.48, 0, 2 * std::numbers::pi);
        cairo_stroke(cr);
    }

    cairo_set_source_rgba(cr, 1, 1, 1, selected ? 1 : 0.75);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, side * 0.07);
    // Zero bars need a branch of their own, since round caps would turn five lines of no length
    // into five dots. One bar above zero is enough to take the ordinary path.
    bool flat = true;
    for (const double bar : bars)
        flat = flat && bar == 0;
    if (flat) {
        cairo_move_to(cr, cx - side * 0.22, cy);
        cairo_line_to(cr, cx + side * 0.22, cy);
        cairo_stroke(cr);
        return;
    }
    for (size_t i = 0; i < bars.size(); ++i) {
        // Subtracting 2 centres the five bars on the badge. The index is converted first because
        // it is unsigned, and 0 - 2 would wrap to a huge number. At 40 points the bars stand 4.4
        // apart and are 2.8 wide, so they never touch.
        const double x = cx + (static_cast<double>(i) - 2) * side * 0.11;
        // A bar of 0.4 on a 40-point badge runs from 8 above the centre to 8 below, and its round
        // caps add 1.4 at each end.
        cairo_move_to(cr, x, cy - bars[i] * side / 2);
        cairo_line_to(cr, x, cy + bars[i] * side / 2);
    }
    cairo_stroke(cr);
}

} // namespace

std::vector<DrawnImage> voiceEffectImages()
{
    const std::string b = "HVSDKResource.bundle/";
    std::vector<DrawnImage> images;
    for (const Preset& preset : kPresets) {
        // Both functions below capture this copy by value, so each keeps its own heights once the
        // loop has moved on.
        const std::array<double, 5> bars = preset.bars;
        images.push_back({ b + preset.name, 40, 40,
            [bars](cairo_t* cr, double w, double h) { drawBadge(cr, w, h, bars, false); } });
        // The chosen look differs only in its name and the last argument; a preset added to the
        // table gets both pictures without further code.
        images.push_back({ b + preset.name + "_sel", 40, 40,
            [bars](cairo_t* cr, double w, double h) { drawBadge(cr, w, h, bars, true); } });
    }
    return images;
}
