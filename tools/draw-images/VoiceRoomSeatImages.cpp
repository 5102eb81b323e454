// The voice room's seat pictures: white line icons on a clear ground, shown
// on the seat's circle in the theme colour, and the seat's mute badge.

#include "VoiceRoomSeatImages.h"

#include <numbers>

namespace {

void seatPen(cairo_t* cr, double width)
{
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

// A padlock: the shackle's arch over a rounded body with a keyhole.
void drawSeatLock(cairo_t* cr, double w, double h)
{
    seatPen(cr, w * 0.09);
    cairo_arc(cr, w / 2, h * 0.4, w * 0.2, std::numbers::pi, 2 * std::numbers::pi);
    cairo_line_to(cr, w * 0.7, h * 0.48);
    cairo_move_to(cr, w * 0.3, h * 0.48);
    cairo_line_to(cr, w * 0.3, h * 0.4);
    cairo_stroke(cr);
    roundedRectPath(cr, w * 0.18, h * 0.46, w * 0.64, h * 0.44, w * 0.08);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_arc(cr, w / 2, h * 0.64, w * 0.06, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_rectangle(cr, w * 0.47, h * 0.66, w * 0.06, h * 0.12);
    cairo_fill(cr);
}

// A plus sign.
void drawSeatAdd(cairo_t* cr, double w, double h)
{
    seatPen(cr, w * 0.09);
    cairo_move_to(cr, w / 2, h * 0.2);
    cairo_line_to(cr, w / 2, h * 0.8);
    cairo_move_to(cr, w * 0.2, h / 2);
    cairo_line_to(cr, w * 0.8, h / 2);
    cairo_stroke(cr);
}

// The mute badge: a small microphone struck through, white on a dark red
// disc, so that it reads over an avatar.
void drawSeatMuted(cairo_t* cr, double w, double h)
{
    cairo_set_source_rgba(cr, 0.85, 0.2, 0.2, 1);
    cairo_arc(cr, w / 2, h / 2, w / 2, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    seatPen(cr, w * 0.09);
    roundedRectPath(cr, w * 0.4, h * 0.2, w * 0.2, h * 0.38, w * 0.1);
    cairo_fill(cr);
    cairo_arc(cr, w / 2, h * 0.45, w * 0.2, 0, std::numbers::pi);
    cairo_stroke(cr);
    cairo_move_to(cr, w / 2, h * 0.66);
    cairo_line_to(cr, w / 2, h * 0.8);
    cairo_move_to(cr, w * 0.24, h * 0.22);
    cairo_line_to(cr, w * 0.76, h * 0.78);
    cairo_stroke(cr);
}

} // namespace

std::vector<DrawnImage> voiceRoomSeatImages()
{
    const std::string b = "HVSDKResource.bundle/";
    return {
        { b + "voice_sit_lock", 24, 24, drawSeatLock },
        { b + "voice_sit_add", 24, 24, drawSeatAdd },
        { b + "voice_audience_off", 14, 14, drawSeatMuted },
    };
}
