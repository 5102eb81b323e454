#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

// One image the drawing tool writes at @2x and @3x: its bundle-relative path
// without the scale suffix and ".png", its size in points and how it is drawn
// on a context already scaled to pixels. An image read by its plain name is
// also written without a suffix, at one pixel a point. Two rows that show
// the same picture at the same size say so: the later one names the earlier
// in samePictureAs, and only then may their files be identical.
struct DrawnImage {
    std::string path;
    double width;
    double height;
    std::function<void(cairo_t* context, double width, double height)> draw;
    bool unscaled = false;
    std::string samePictureAs = {};
};

// The platform SDK's images, in "HVSDKResource.bundle": every name its pages
// load, the loading animation's 73 frames ("loading/loading_0" …
// "loading/loading_72") and the HUD icons in "progress/".
std::vector<DrawnImage> hvSDKResourceImages();

// The placeholder of a game's icon: a game pad on a grey tile. The app's own
// images carry it too, for pages that look it up by name in the main bundle.
void drawGameIconPlaceholder(cairo_t* context, double width, double height);

// Adds a closed rounded rectangle of corner radius r to the current path.
void roundedRectPath(cairo_t* cr, double x, double y, double w, double h, double r);
