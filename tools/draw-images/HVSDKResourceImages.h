#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

// One image the drawing tool writes at @2x and @3x: its bundle-relative path
// without the scale suffix and ".png", its size in points and how it is drawn
// on a context already scaled to pixels. An image read by its plain name is
// also written without a suffix, at one pixel a point.
struct DrawnImage {
    std::string path;
    double width;
    double height;
    std::function<void(cairo_t* context, double width, double height)> draw;
    bool unscaled = false;
};

// The platform SDK's images, in "HVSDKResource.bundle": every name its pages
// load, the loading animation's 73 frames ("loading/loading_0" …
// "loading/loading_72") and the HUD icons in "progress/".
std::vector<DrawnImage> hvSDKResourceImages();

// Adds a closed rounded rectangle of corner radius r to the current path.
void roundedRectPath(cairo_t* cr, double x, double y, double w, double h, double r);
