// draw-images: draws the images of the app bundle that are ours, each at @2x
// and @3x, into the assembled bundle. One table lists them; a new image is a
// new row and a drawing function.
//
//   draw-images --output BUNDLE_DIR

#include "HVSDKResourceImages.h"

#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace {

// Draws one image in points on a context already scaled to pixels.
using DrawFunction = void (*)(cairo_t* context, double width, double height);

struct BundleImage {
    const char* path; // bundle-relative, without the scale suffix and ".png"
    double width;     // points
    double height;
    DrawFunction draw;
};

// The toast's checkmark: a white tick on a clear ground.
void drawCheckmark(cairo_t* context, double width, double height)
{
    cairo_set_source_rgba(context, 1, 1, 1, 1);
    cairo_set_line_width(context, width * 0.1);
    cairo_set_line_cap(context, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(context, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(context, width * 0.18, height * 0.52);
    cairo_line_to(context, width * 0.42, height * 0.76);
    cairo_line_to(context, width * 0.84, height * 0.26);
    cairo_stroke(context);
}

constexpr BundleImage kImages[] = {
    { "TarvoSDK.bundle/TarvoSDKCheckmark", 37, 37, drawCheckmark },
};

constexpr int kScales[] = { 2, 3 };

bool makeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0755);
    struct stat info {};
    return ::stat(path.substr(0, path.rfind('/')).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Writes path@<scale>x.png (path.png for scale 0, drawn at one pixel a point).
bool drawImage(const std::string& bundle, const DrawnImage& image, int scale)
{
    const std::string suffix = scale ? "@" + std::to_string(scale) + "x" : "";
    const std::string path = bundle + "/" + image.path + suffix + ".png";
    if (!makeFolders(path))
        return false;
    const int pixels = scale ? scale : 1;
    const int width = static_cast<int>(image.width * pixels + 0.5);
    const int height = static_cast<int>(image.height * pixels + 0.5);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* context = cairo_create(surface);
    cairo_scale(context, pixels, pixels);
    image.draw(context, image.width, image.height);
    cairo_destroy(context);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!written)
        std::fprintf(stderr, "draw-images: cannot write %s\n", path.c_str());
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "--output") != 0) {
        std::fprintf(stderr, "usage: draw-images --output BUNDLE_DIR\n");
        return 2;
    }
    const std::string bundle = argv[2];
    std::vector<DrawnImage> images;
    for (const BundleImage& image : kImages)
        images.push_back({ image.path, image.width, image.height, image.draw });
    for (DrawnImage& image : hvSDKResourceImages())
        images.push_back(std::move(image));
    for (const DrawnImage& image : images) {
        for (int scale : kScales) {
            if (!drawImage(bundle, image, scale))
                return 1;
        }
        if (image.unscaled && !drawImage(bundle, image, 0))
            return 1;
    }
    return 0;
}
