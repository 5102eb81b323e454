/*
 * Describes pictures as drawing functions and writes one animated GIF. The table from imKitImages
 * pairs each path and size in points with a function, and nothing is painted until the caller runs
 * that function, once for each scale, on a context already scaled to pixels. The functions from
 * bubble and badge carry their colours with them, while the other rows name plain functions.
 * writeBubbleVip takes no part in the table: it paints its frames at a fixed pixel size and writes
 * the file at once, into a folder that must already exist.
 */
#include "ImKitImages.h"

#include "GifWriter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// A bubble: a rounded body filled with the colour and a thin darker rim, its
// corners well inside the cap insets the chat stretches it with.
std::function<void(cairo_t*, double, double)> bubble(double r, double g, double b, double radius)
{
    // The colours and radius are captured by value because the picture is drawn long after bubble
    // has returned.
    return [=](cairo_t* cr, double w, double h) {
        // The one-point margin leaves room for the rim, whose line is centred on this path: in a
        // 30-point bubble the body runs from 1 to 29 and the rim's outer edge reaches 29.5.
        roundedRectPath(cr, 1, 1, w - 2, h - 2, radius);
        cairo_set_source_rgb(cr, r, g, b);
        // The path must survive the fill, since the rim strokes the same outline; a plain
        // cairo_fill would clear it and leave no rim.
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgb(cr, r * 0.8, g * 0.8, b * 0.8);
        cairo_stroke(cr);
    };
}

// A pill badge in a colour with a white star-like dot.
std::function<void(cairo_t*, double, double)> badge(double r, double g, double b)
{
    return [=](cairo_t* cr, double w, double h) {
        // A radius of half the height turns each end into a half circle, 7 points for a badge 14
        // high.
        roundedRectPath(cr, 0, 0, w, h, h / 2);
        cairo_set_source_rgb(cr, r, g, b);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        // The dot shares its centre with the left end's half circle, so its margin there is even:
        // at a height of 14 it sits at (7, 7) with a radius of about 3.
        cairo_arc(cr, h / 2, h / 2, h * 0.22, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
        cairo_rectangle(cr, h, h * 0.4, w - h * 1.5, h * 0.2);
        cairo_fill(cr);
    };
}

// The failure mark: a red disc with a white "!".
void failureMark(cairo_t* cr, double w, double h)
{
    cairo_set_source_rgb(cr, 0.9, 0.2, 0.2);
    // The shorter side sets the radius, so the disc stays whole in a picture that is not square.
    cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // The stem ends at 0.6 of the height and the dot's top is near 0.67 in a square picture, which
    // keeps the two apart; at 20 points the gap is 1.4.
    cairo_rectangle(cr, w * 0.45, h * 0.2, w * 0.1, h * 0.4);
    cairo_fill(cr);
    cairo_arc(cr, w / 2, h * 0.74, w * 0.07, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
}

// The picture placeholder, shown where a picture cannot be shown: a grey
// framed picture of a hill under a sun, on a dark rounded tile.
void picturePlaceholder(cairo_t* cr, double w, double h)
{
    roundedRectPath(cr, 0, 0, w, h, std::min(w, h) * 0.12);
    cairo_set_source_rgba(cr, 0.22, 0.22, 0.24, 0.9);
    cairo_fill(cr);
    // In the 60-point tile the inset is 12, so the frame runs from 12 to 48 across and, with its
    // slightly larger margin, from 13.8 to 46.2 down.
    const double inset = std::min(w, h) * 0.2;
    const double left = inset;
    const double top = inset * 1.15;
    const double right = w - inset;
    const double bottom = h - inset * 1.15;
    cairo_set_line_width(cr, std::min(w, h) * 0.05);
    cairo_set_source_rgb(cr, 0.62, 0.62, 0.66);
    roundedRectPath(cr, left, top, right - left, bottom - top, std::min(w, h) * 0.05);
    cairo_stroke(cr);
    // The hill's outline starts and ends on the frame's bottom corners, so closing it runs along
    // the bottom edge. Its points are fractions of the frame, not of the tile, and move with the
    // inset.
    cairo_move_to(cr, left, bottom);
    cairo_line_to(cr, left + (right - left) * 0.38, top + (bottom - top) * 0.45);
    cairo_line_to(cr, left + (right - left) * 0.62, top + (bottom - top) * 0.72);
    cairo_line_to(cr, left + (right - left) * 0.78, top + (bottom - top) * 0.56);
    cairo_line_to(cr, right, bottom);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_arc(cr, left + (right - left) * 0.74, top + (bottom - top) * 0.28, std::min(w, h) * 0.07, 0,
        2 * std::numbers::pi);
    cairo_fill(cr);
}

// The red packet: a red envelope with a gold seal.
void redPacket(cairo_t* cr, double w, double h)
{
    roundedRectPath(cr, w * 0.15, 0, w * 0.7, h, w * 0.08);
    cairo_set_source_rgb(cr, 0.88, 0.2, 0.2);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 0.8, 0.3);
    cairo_arc(cr, w / 2, h * 0.4, w * 0.14, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
}

// One frame of the crown: gold points over a band, the jewel brighter on
// every other frame.
void drawCrownFrame(cairo_t* cr, double w, double h, int frame)
{
    cairo_set_source_rgb(cr, 0.95, 0.72, 0.2);
    cairo_move_to(cr, w * 0.1, h * 0.85);
    cairo_line_to(cr, w * 0.1, h * 0.3);
    cairo_line_to(cr, w * 0.3, h * 0.55);
    cairo_line_to(cr, w * 0.5, h * 0.15);
    cairo_line_to(cr, w * 0.7, h * 0.55);
    cairo_line_to(cr, w * 0.9, h * 0.3);
    cairo_line_to(cr, w * 0.9, h * 0.85);
    cairo_close_path(cr);
    cairo_fill(cr);
    // The brightness depends only on whether the frame number is even, so an even number of frames
    // is needed for the last, dim one to lead back to a bright first.
    const double glow = frame % 2 == 0 ? 1.0 : 0.6;
    cairo_set_source_rgb(cr, glow, glow * 0.3, glow * 0.3);
    cairo_arc(cr, w * 0.5, h * 0.62, w * 0.1, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
}

} // namespace

std::vector<DrawnImage> imKitImages()
{
    // The paths carry neither scale suffix nor ".png"; drawImage in main.cpp appends both.
    const std::string kit = "HVSDKResource.bundle/im_kit/";
    const std::string top = "HVSDKResource.bundle/";
    return {
        { kit + "SenderTextNodeBkg", 30, 30, bubble(0.62, 0.88, 0.45, 8) },
        { kit + "ReceiverTextNodeBkg", 30, 30, bubble(1, 1, 1, 8) },
        { kit + "chat_bubble_privilege", 40, 40, bubble(0.36, 0.2, 0.55, 12) },
        { kit + "msg_error", 20, 20, failureMark },
        { kit + "image_placeholder", 60, 60, picturePlaceholder },
        { kit + "hb", 23, 23, redPacket },
        { top + "chat_super", 36, 14, badge(0.95, 0.6, 0.1) },
        { top + "chat_admin", 36, 14, badge(0.2, 0.55, 0.95) },
        { top + "chat_manager_tag", 22, 15, badge(0.85, 0.25, 0.35) },
    };
}

bool writeBubbleVip(const std::string& bundle)
{
    constexpr int kWidth = 40;
    constexpr int kHeight = 36;
    std::vector<GifFrame> frames;
    for (int frame = 0; frame < 4; ++frame) {
        // A new image surface starts fully transparent, so each frame has a clear ground and no
        // trace of the one before.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        cairo_t* cr = cairo_create(surface);
        drawCrownFrame(cr, kWidth, kHeight, frame);
        cairo_destroy(cr);
        // The pixels are read after the context is gone but before the surface is destroyed; the
        // surface must still be alive here.
        frames.push_back({ gifRgbaOfSurface(surface), 15 });
        cairo_surface_destroy(surface);
    }
    const std::string path = bundle + "/HVSDKResource.bundle/bubble_vip.gif";
    if (!writeGifFile(path, kWidth, kHeight, frames)) {
        std::fprintf(stderr, "draw-images: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
