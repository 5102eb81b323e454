/*
 * These tests draw windows and whole screens to PNG or to memory, then compare sizes and single
 * pixels with values worked out by hand. Files written by the snapshot code are read back through
 * Image, while the Image tests read files made by libpng directly, so writer and reader are not
 * only checked against each other. Refused input shows up as a null image, a false result or an
 * invalid buffer, and for files the log must name the path as well.
 */
#include "os/foundation/Bundle.h"
#include "os/foundation/SystemLog.h"
#include "os/ui/Image.h"
#include "os/ui/ImageView.h"
#include "os/ui/ScreenRenderer.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <fstream>
#include <memory>
#include <vector>

namespace ui {
namespace {

// Coordinates are pixels from the top left, not points, and nothing checks them against the
// image's size. Rows follow each other without padding, four bytes a pixel.
Color pixelOf(const Image& image, int x, int y)
{
    const uint8_t* p = image.rgba().data() + (static_cast<size_t>(y) * image.pixelWidth() + x) * 4;
    return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

std::shared_ptr<View> coloredView(const Rect& frame, const Color& color)
{
    auto view = std::make_shared<View>(frame);
    view->setBackgroundColor(color);
    return view;
}

// Writes a PNG of one colour with libpng directly, so the reader is tested
// against a file it did not write itself.
bool writeSolidPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    std::vector<uint8_t> pixels;
    // One whole pixel is added per step, so rgba must hold exactly four bytes to match the RGBA
    // format set below.
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    png_image png;
    // libpng's simplified API expects the structure zeroed, with the version set, before any call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = width;
    png.height = height;
    png.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng that the rows are tightly packed. It returns zero on failure,
    // which becomes false here.
    return png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

// At scale 2 the 60 × 40 window becomes 120 × 80 pixels, and its origin on the screen does not
// shift the picture. The child covers pixels 20 to 60 across and 20 to 40 down, so (25, 25) is
// half red over white, which gives (1, 0.5, 0.5), and (5, 5) is plain white.
TEST(Snapshot, WindowPngReadsBackWithItsSizeAndPixels)
{
    test::TempFolder folder;
    auto window = std::make_shared<Window>(Rect{20, 30, 60, 40});
    window->setBackgroundColor(Color::whiteColor());
    window->addSubview(coloredView({10, 10, 20, 10}, Color::rgba(1, 0, 0, 0.5)));
    ASSERT_TRUE(window->snapshotPNG(folder.file("window.png"), 2));

    auto image = Image::imageWithContentsOfFile(folder.file("window.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 120);
    EXPECT_EQ(image->pixelHeight(), 80);
    EXPECT_TRUE(test::colorNear(pixelOf(*image, 25, 25), Color::rgba(1, 0.5, 0.5), 0.01));
    EXPECT_TRUE(test::colorNear(pixelOf(*image, 5, 5), Color::whiteColor()));
}

// The screen is 200 pixels at scale 2, or 100 points. Pixel (60, 60) is point (30, 30), where the
// red and blue views overlap, so blue there proves the level decides and not the order of showing.
// The hidden window would paint everything yellow if it were drawn.
TEST(Snapshot, ScreenDrawsVisibleWindowsByLevelOverTheBackground)
{
    test::TempFolder folder;
    auto normal = std::make_shared<Window>(Rect{0, 0, 100, 100});
    normal->addSubview(coloredView({0, 0, 50, 50}, Color::redColor()));
    auto alert = std::make_shared<Window>(Rect{0, 0, 100, 100});
    alert->setWindowLevel(kWindowLevelAlert);
    alert->addSubview(coloredView({25, 25, 50, 50}, Color::blueColor()));
    auto hidden = std::make_shared<Window>(Rect{0, 0, 100, 100});
    hidden->setBackgroundColor(Color::yellowColor());
    alert->setHidden(false); // shown first, still drawn above
    normal->setHidden(false);
    hidden->setHidden(false);
    hidden->setHidden(true);

    // A 2 × 2 green game frame, stretched to the screen.
    const RgbaBuffer background{2, 2, AlphaFormat::Straight, std::vector<uint8_t>(16, 0)};
    RgbaBuffer green = background;
    for (size_t i = 0; i < green.bytes.size(); i += 4)
        green.bytes[i + 1] = green.bytes[i + 3] = 255;

    ASSERT_TRUE(ScreenRenderer::snapshotScreenPNG(folder.file("screen.png"), 200, 200, 2, &green));
    auto image = Image::imageWithContentsOfFile(folder.file("screen.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 200);
    EXPECT_TRUE(test::colorNear(pixelOf(*image, 20, 20), Color::redColor()));
    EXPECT_TRUE(test::colorNear(pixelOf(*image, 60, 60), Color::blueColor()));
    EXPECT_TRUE(test::colorNear(pixelOf(*image, 190, 190), Color::greenColor()));

    // The host's overlay: windows only, transparent elsewhere.
    const RgbaBuffer overlay = ScreenRenderer::renderScreen(200, 200, 2);
    ASSERT_TRUE(overlay.isValid());
    EXPECT_EQ(overlay.format, AlphaFormat::Premultiplied);
    // The offset picks the alpha byte of pixel (190, 190), which no view covers. The next line
    // picks the red byte of pixel (20, 20).
    EXPECT_EQ(overlay.bytes[(190 * 200 + 190) * 4 + 3], 0);
    EXPECT_EQ(overlay.bytes[(20 * 200 + 20) * 4 + 0], 255);

    EXPECT_FALSE(ScreenRenderer::renderScreen(0, 200, 2).isValid());
    EXPECT_FALSE(ScreenRenderer::renderScreen(200, 200, 0).isValid());
}

TEST(Snapshot, WritingToAFolderThatDoesNotExistFails)
{
    // The capture has to exist before the snapshot is tried, or the message would not be
    // collected.
    foundation::SystemLogCapture log;
    auto window = std::make_shared<Window>(Rect{0, 0, 10, 10});
    EXPECT_FALSE(window->snapshotPNG("/nonexistent-folder/window.png", 1));
    EXPECT_TRUE(log.contains("/nonexistent-folder/window.png"));
}

TEST(Image, ReadsPngsAndTakesTheScaleFromTheName)
{
    test::TempFolder folder;
    // With @2x in the name, 4 × 6 pixels measure 2 × 3 points. The half-transparent colour must
    // come back byte for byte; premultiplied storage would give about 5, 10, 15 instead.
    ASSERT_TRUE(writeSolidPng(folder.file("dot@2x.png"), 4, 6, {10, 20, 30, 128}));
    auto image = Image::imageWithContentsOfFile(folder.file("dot@2x.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->size(), (Size{2, 3}));
    EXPECT_EQ(image->rgba().size(), 4u * 6 * 4);
    EXPECT_EQ(std::vector<uint8_t>(image->rgba().begin(), image->rgba().begin() + 4), (std::vector<uint8_t>{10, 20, 30, 128}));
}

TEST(Image, RefusesFilesThatAreNotUsablePngs)
{
    test::TempFolder folder;
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read.
    std::ofstream(folder.file("text.png")) << "not a png";
    // One pixel too wide but only one high, so the width alone is the reason for refusal.
    ASSERT_TRUE(writeSolidPng(folder.file("huge.png"), Image::kMaxDimension + 1, 1, {0, 0, 0, 255}));
    ASSERT_TRUE(writeSolidPng(folder.file("good.png"), 2, 2, {0, 0, 0, 255}));
    std::ifstream good(folder.file("good.png"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(good)), {});
    // Half of a good file still starts like a PNG, so the failure comes only once its data runs
    // out.
    std::ofstream(folder.file("cut.png"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);

    foundation::SystemLogCapture log;
    for (const char* name : {"missing.png", "text.png", "huge.png", "cut.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Image::imageWithContentsOfFile(folder.file(name)), nullptr);
        EXPECT_TRUE(log.contains(name));
    }
}

TEST(Image, PixelImagesCheckTheirSizes)
{
    EXPECT_TRUE(Image::imageWithPixels(2, 1, std::vector<uint8_t>(8), 1));
    EXPECT_FALSE(Image::imageWithPixels(2, 1, std::vector<uint8_t>(7), 1));
    EXPECT_FALSE(Image::imageWithPixels(0, 1, {}, 1));
    EXPECT_FALSE(Image::imageWithPixels(2, 1, std::vector<uint8_t>(8), 0));
    // Two negative sides multiply to 2 pixels and 8 bytes, which matches the buffer, so each
    // side's sign has to be checked by itself.
    EXPECT_FALSE(Image::imageWithPixels(-2, -1, std::vector<uint8_t>(8), 1));
}

TEST(Image, NamedImagesPreferTheScreensScale)
{
    test::ScreenScope screen({100, 100}, 3);
    test::TempFolder folder;
    std::ofstream(folder.file("Info.json")) << R"({"CFBundleIdentifier": "test.images"})";
    std::filesystem::create_directories(folder.path() / "icons");
    ASSERT_TRUE(writeSolidPng(folder.file("icons/close.png"), 1, 1, {0, 0, 0, 255}));
    ASSERT_TRUE(writeSolidPng(folder.file("icons/close@2x.png"), 2, 2, {0, 0, 0, 255}));
    ASSERT_TRUE(writeSolidPng(folder.file("icons/close@3x.png"), 3, 3, {0, 0, 0, 255}));
    ASSERT_TRUE(writeSolidPng(folder.file("icons/back@2x.png"), 2, 2, {0, 0, 0, 255}));
    const std::optional<foundation::Bundle> bundle = foundation::Bundle::bundleWithPath(folder.path().string());
    ASSERT_TRUE(bundle);

    // On a 3x screen the @3x file wins, and its 3 pixels measure 1 point.
    auto close = Image::imageNamed("icons/close", &*bundle);
    ASSERT_TRUE(close);
    EXPECT_EQ(close->pixelWidth(), 3);
    EXPECT_EQ(close->size(), (Size{1, 1}));
    // Only a 2x file exists for this name, so it is used with its own scale; the extension in the
    // name does no harm.
    auto back = Image::imageNamed("icons/back.png", &*bundle);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->scale(), 2);
    EXPECT_EQ(Image::imageNamed("icons/none", &*bundle), nullptr);
    // A name that leads out of the bundle's folder yields no image, nor does an empty one.
    EXPECT_EQ(Image::imageNamed("../outside", &*bundle), nullptr);
    EXPECT_EQ(Image::imageNamed("", &*bundle), nullptr);

    // The view takes the image's size in points, not its 3 × 3 pixels.
    auto view = std::make_shared<ImageView>(close);
    EXPECT_EQ(view->frame(), Rect(0, 0, 1, 1));
}

} // namespace
} // namespace ui
