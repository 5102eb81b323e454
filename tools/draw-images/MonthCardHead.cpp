/*
 * Paints a ring with a bright arc that moves a step further in each frame and writes the frames as
 * one GIF. writeMonthCardHead gives every frame its own transparent surface, has drawHeadFrame
 * paint it, collects the pixels and writes the file only when all are ready. It makes no folder,
 * so the SDK bundle's must exist before the call.
 */
#include "MonthCardHead.h"

#include "GifWriter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int kHeadPixels = 150;
// The number of frames also sets the arc's step, a full turn divided by it, so changing it still
// closes the circle.
constexpr int kHeadFrames = 12;

// One frame: the ring in the theme's gold with a lighter arc at the frame's
// angle and a small spark riding at its head; clear inside and outside, so
// the avatar under it shows.
void drawHeadFrame(cairo_t* cr, double size, int frame)
{
    const double centre = size / 2;
    // At 150 pixels the ring's middle line has a radius of 66 and its band covers 60.75 to 71.25.
    const double radius = size * 0.44;
    const double ring = size * 0.07;
    cairo_set_line_width(cr, ring);
    cairo_set_source_rgb(cr, 0.85, 0.6, 0.18);
    cairo_arc(cr, centre, centre, radius, 0, 2 * std::numbers::pi);
    cairo_stroke(cr);

    // Taking off a quarter turn starts the arc's head at the top, and it then moves clockwise by
    // 30 degrees a frame: frame 3 points right, frame 6 down.
    const double angle = 2 * std::numbers::pi * frame / kHeadFrames - std::numbers::pi / 2;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_source_rgb(cr, 1, 0.88, 0.5);
    // The arc trails 0.9 radians, about 52 degrees, behind the head, where the spark then covers
    // its end.
    cairo_arc(cr, centre, centre, radius, angle - 0.9, angle);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 1, 0.9);
    cairo_arc(cr, centre + radius * std::cos(angle), centre + radius * std::sin(angle), ring * 0.9, 0,
        2 * std::numbers::pi);
    cairo_fill(cr);
}

} // namespace

bool writeMonthCardHead(const std::string& bundle)
{
    std::vector<GifFrame> frames;
    for (int frame = 0; frame < kHeadFrames; ++frame) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kHeadPixels, kHeadPixels);
        cairo_t* cr = cairo_create(surface);
        drawHeadFrame(cr, kHeadPixels, frame);
        cairo_destroy(cr);
        frames.push_back({ gifRgbaOfSurface(surface), 8 });
        cairo_surface_destroy(surface);
    }
    const std::string path = bundle + "/HVSDKResource.bundle/month_card_head.gif";
    if (!writeGifFile(path, kHeadPixels, kHeadPixels, frames)) {
        std::fprintf(stderr, "draw-images: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
