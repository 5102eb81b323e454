// draw-images: draws the images of the app bundle that are ours, each at @2x
// and @3x, into the assembled bundle. One table lists them; a new image is a
// new row naming what it shows: most SDK icons are glyphs of the Material
// Icons font (fonts-material-design-icons-iconfont), which must be installed.
// The month-card avatar frame is the one animated picture, written as a GIF.
//
//   draw-images --output BUNDLE_DIR
//
// With --standin it draws instead the pictures the stand-in platform serves
// (one pixel a point), such as the touch tools' tutorial cover:
//
//   draw-images --standin FOLDER

#include "HVSDKResourceImages.h"
#include "IconFont.h"
#include "ImKitImages.h"
#include "ImKitInputImages.h"
#include "MonthCardHead.h"
#include "VoiceEffectImages.h"
#include "VoiceRoomSeatImages.h"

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

// The web recharge page's title bar: an orange band, lighter at the top,
// with a thin darker rule along its bottom. It is stretched to the page's
// width.
void drawPayTitle(cairo_t* context, double width, double height)
{
    cairo_pattern_t* band = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(band, 0, 1, 0.55, 0.15);
    cairo_pattern_add_color_stop_rgb(band, 1, 1, 0.45, 0);
    cairo_set_source(context, band);
    cairo_paint(context);
    cairo_pattern_destroy(band);
    cairo_set_source_rgb(context, 0.85, 0.36, 0);
    cairo_rectangle(context, 0, height - 1, width, 1);
    cairo_fill(context);
}

// The web recharge page's close button: a white cross in a white ring.
void drawPayClose(cairo_t* context, double width, double height)
{
    const double line = width * 0.08;
    cairo_set_source_rgba(context, 1, 1, 1, 1);
    cairo_set_line_width(context, line);
    cairo_arc(context, width / 2, height / 2, width / 2 - line, 0, 2 * 3.141592653589793);
    cairo_stroke(context);
    cairo_set_line_cap(context, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(context, width * 0.33, height * 0.33);
    cairo_line_to(context, width * 0.67, height * 0.67);
    cairo_move_to(context, width * 0.67, height * 0.33);
    cairo_line_to(context, width * 0.33, height * 0.67);
    cairo_stroke(context);
}

// The launch picture shown while the game loads: a deep blue ground with a
// lighter band and a ring in the middle.
void drawSplash(cairo_t* context, double width, double height)
{
    cairo_set_source_rgb(context, 0.07, 0.12, 0.27);
    cairo_paint(context);
    cairo_set_source_rgb(context, 0.13, 0.22, 0.45);
    cairo_rectangle(context, 0, height * 0.42, width, height * 0.16);
    cairo_fill(context);
    cairo_set_source_rgb(context, 0.95, 0.78, 0.3);
    cairo_set_line_width(context, height * 0.03);
    cairo_arc(context, width / 2, height / 2, height * 0.14, 0, 2 * 3.14159265358979);
    cairo_stroke(context);
}

// The picture the game saves to the photo library: a gold card with a darker
// border.
void drawVipBackground(cairo_t* context, double width, double height)
{
    cairo_set_source_rgb(context, 0.55, 0.38, 0.1);
    cairo_paint(context);
    cairo_set_source_rgb(context, 0.93, 0.76, 0.35);
    cairo_rectangle(context, width * 0.05, height * 0.08, width * 0.9, height * 0.84);
    cairo_fill(context);
}

// The app's icon, which the login pages show as their logo: the launch
// picture's deep blue with its gold ring and a lighter diamond inside. Square;
// whoever shows it rounds its corners.
void drawAppIcon(cairo_t* context, double width, double height)
{
    cairo_set_source_rgb(context, 0.07, 0.12, 0.27);
    cairo_paint(context);
    cairo_set_source_rgb(context, 0.95, 0.78, 0.3);
    cairo_set_line_width(context, width * 0.07);
    cairo_arc(context, width / 2, height / 2, width * 0.32, 0, 2 * 3.14159265358979);
    cairo_stroke(context);
    cairo_set_source_rgb(context, 0.3, 0.55, 0.95);
    cairo_move_to(context, width / 2, height * 0.3);
    cairo_line_to(context, width * 0.7, height / 2);
    cairo_line_to(context, width / 2, height * 0.7);
    cairo_line_to(context, width * 0.3, height / 2);
    cairo_close_path(context);
    cairo_fill(context);
}

constexpr BundleImage kImages[] = {
    { "TarvoSDK.bundle/TarvoSDKCheckmark", 37, 37, drawCheckmark },
    { "TarvoSDK.bundle/TarvoSDK_title", 375, 40, drawPayTitle },
    { "TarvoSDK.bundle/TarvoSDK_notice_close", 25, 25, drawPayClose },
    { "splash", 812, 375, drawSplash },
    { "vipService_bg2", 300, 180, drawVipBackground },
    { "AppIcon60x60", 60, 60, drawAppIcon },
    // Group rows look the game icon's placeholder up among the app's images.
    { "gameIcon_hold", 60, 60, drawGameIconPlaceholder },
};

// The cover of the touch tools' tutorial video: the clip's blue ground, a
// white bar across it and a rounded frame, the look of its first picture.
void drawTutorialCover(cairo_t* context, double width, double height)
{
    cairo_set_source_rgb(context, 0.12, 0.24, 0.55);
    cairo_paint(context);
    cairo_set_source_rgb(context, 0.92, 0.92, 0.92);
    cairo_rectangle(context, width * 0.08, 0, width * 0.1, height);
    cairo_fill(context);
    cairo_set_source_rgb(context, 0.95, 0.78, 0.3);
    cairo_set_line_width(context, height * 0.04);
    cairo_rectangle(context, height * 0.06, height * 0.06, width - height * 0.12, height * 0.88);
    cairo_stroke(context);
}

constexpr BundleImage kStandinImages[] = {
    { "touch-tools/tutorial-cover", 224, 126, drawTutorialCover },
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
    if (argc == 3 && std::strcmp(argv[1], "--standin") == 0) {
        for (const BundleImage& image : kStandinImages) {
            if (!drawImage(argv[2], { image.path, image.width, image.height, image.draw }, 0))
                return 1;
        }
        return 0;
    }
    if (argc != 3 || std::strcmp(argv[1], "--output") != 0) {
        std::fprintf(stderr, "usage: draw-images --output BUNDLE_DIR | --standin FOLDER\n");
        return 2;
    }
    const std::string bundle = argv[2];
    if (!iconFontAvailable()) {
        std::fprintf(stderr, "draw-images: the icon font \"%s\" is not installed (scripts/install-deps.sh)\n",
            kIconFontFamily);
        return 1;
    }
    std::vector<DrawnImage> images;
    for (const BundleImage& image : kImages)
        images.push_back({ image.path, image.width, image.height, image.draw });
    for (DrawnImage& image : hvSDKResourceImages())
        images.push_back(std::move(image));
    for (DrawnImage& image : imKitImages())
        images.push_back(std::move(image));
    for (DrawnImage& image : imKitInputImages())
        images.push_back(std::move(image));
    for (DrawnImage& image : voiceEffectImages()) images.push_back(std::move(image));
    for (DrawnImage& image : voiceRoomSeatImages()) images.push_back(std::move(image));
    for (const DrawnImage& image : images) {
        for (int scale : kScales) {
            if (!drawImage(bundle, image, scale))
                return 1;
        }
        if (image.unscaled && !drawImage(bundle, image, 0))
            return 1;
    }
    if (!missingIconGlyphs().empty()) {
        for (const char32_t codepoint : missingIconGlyphs())
            std::fprintf(stderr, "draw-images: the icon font has no glyph U+%04X\n", static_cast<unsigned>(codepoint));
        return 1;
    }
    // The SDK bundle's folder exists now, made for its images above.
    return writeMonthCardHead(bundle) && writeBubbleVip(bundle) ? 0 : 1;
}
