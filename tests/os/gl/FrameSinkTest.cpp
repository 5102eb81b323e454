#include "os/gl/FrameFit.h"
#include "os/gl/FrameSinkPng.h"
#include "os/gl/FrameSinkSdlWindow.h"
#include "os/gl/GLContextEGL.h"
#include "os/gl/PngCodec.h"
#include "support/PrivateXServer.h"
#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace gl {
namespace {

namespace fs = std::filesystem;

// Sets or unsets an environment variable for a scope and puts it back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        set(value);
    }
    ~ScopedEnv() { set(m_old ? m_old->c_str() : nullptr); }
    void set(const char* value)
    {
        if (value)
            ::setenv(m_name, value, 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

RgbaImage gradient(int width, int height)
{
    RgbaImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.pixels.insert(image.pixels.end(), { uint8_t(x * 40), uint8_t(y * 60), uint8_t(x + y), uint8_t(255 - x) });
    }
    return image;
}

class FrameSinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("ostrel-frame-sink-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

TEST_F(FrameSinkTest, PngWrittenBySinkReadsBackPixelForPixel)
{
    const std::string snapshot = (m_dir / "frame.png").string();
    FrameSinkPng sink(snapshot);
    EXPECT_FALSE(sink.writeLastFrame((m_dir / "none.png").string())) << "no frame yet";

    const RgbaImage frame = gradient(5, 3);
    ASSERT_TRUE(sink.presentFrame(frame));
    auto read = readPngFile(snapshot);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width, 5);
    EXPECT_EQ(read->height, 3);
    EXPECT_EQ(read->pixels, frame.pixels);

    const std::string copy = (m_dir / "copy.png").string();
    ASSERT_TRUE(sink.writeLastFrame(copy));
    EXPECT_EQ(readPngFile(copy)->pixels, frame.pixels);
}

TEST_F(FrameSinkTest, BadPicturesAndFilesAreRefused)
{
    EXPECT_FALSE(decodePng(nullptr, 0));
    const uint8_t garbage[] = { 0x89, 'P', 'N', 'G', 1, 2, 3 };
    EXPECT_FALSE(decodePng(garbage, sizeof garbage));
    EXPECT_FALSE(readPngFile((m_dir / "missing.png").string()));

    RgbaImage inconsistent = gradient(2, 2);
    inconsistent.pixels.pop_back();
    const std::string path = (m_dir / "bad.png").string();
    EXPECT_FALSE(writePngFile(path, inconsistent));
    EXPECT_FALSE(writePngFile(path, RgbaImage {}));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(writePngFile((m_dir / "no-such-dir" / "x.png").string(), gradient(1, 1)));
}

TEST(FrameSinkWindowTest, WindowSinkShowsFramesOnSdlsDummyDisplay)
{
    // SDL's dummy video driver stands in for a display on machines without one.
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    auto sink = createFrameSink(FrameSinkKind::Window, 8, 6, "test");
    ASSERT_NE(sink, nullptr);
    EXPECT_TRUE(sink->presentFrame(gradient(8, 6)));
    EXPECT_TRUE(sink->presentFrame(gradient(4, 4))) << "a frame of another size is scaled to the window";
    EXPECT_FALSE(sink->presentFrame(RgbaImage {}));
}

// A frame of width x height: red on the left half, blue on the right, with
// a green band along the bottom quarter.
RgbaImage halves(int width, int height)
{
    RgbaImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (y >= height * 3 / 4)
                image.pixels.insert(image.pixels.end(), { 0, 200, 0, 255 });
            else if (x < width / 2)
                image.pixels.insert(image.pixels.end(), { 220, 30, 30, 255 });
            else
                image.pixels.insert(image.pixels.end(), { 30, 30, 220, 255 });
        }
    }
    return image;
}

std::array<int, 3> colourAt(const testsupport::XPicture& picture, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 4;
    return { picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2] };
}

TEST(FrameSinkWindowTest, FramesShowInAWindowOnAnXServerWhileTheEnginesContextStaysCurrent)
{
    testsupport::ScopedTempDir folder("frame-sink-x");
    testsupport::PrivateXServer server(folder / "xvfb.log");
    ASSERT_TRUE(server.started()) << "no private X server";
    server.exportDisplay();
    // As a host starts: the window first (a screen of 80 x 60 points at two
    // pixels per point), then the engine's context.
    auto sink = createFrameSink(FrameSinkKind::Window, 80, 60, "frame sink test");
    ASSERT_NE(sink, nullptr);
    std::string error;
    auto context = GLContextEGL::create(nullptr, error);
    ASSERT_NE(context, nullptr) << error;
    ASSERT_TRUE(GLContextEGL::setCurrentContext(context.get()));
    EXPECT_TRUE(sink->presentFrame(halves(160, 120)));

    // Showing a frame took nothing from the engine: the context it holds for
    // current still is (GL answers as its OpenGL ES), and making it current
    // again works.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::string(version).rfind("OpenGL ES", 0), 0u) << version;
    EXPECT_TRUE(GLContextEGL::setCurrentContext(context.get()));

    // The window shows the frame halved to its size, colours as they were.
    const auto window = server.waitForWindow("frame sink test");
    ASSERT_TRUE(window.has_value());
    const auto picture = server.grab(*window);
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->width, 80);
    ASSERT_EQ(picture->height, 60);
    EXPECT_EQ(colourAt(*picture, 5, 5), (std::array<int, 3> { 220, 30, 30 }));
    EXPECT_EQ(colourAt(*picture, 38, 43), (std::array<int, 3> { 220, 30, 30 }));
    EXPECT_EQ(colourAt(*picture, 42, 5), (std::array<int, 3> { 30, 30, 220 }));
    EXPECT_EQ(colourAt(*picture, 75, 55), (std::array<int, 3> { 0, 200, 0 }));

    // A frame of the window's own size is copied as it is.
    EXPECT_TRUE(sink->presentFrame(halves(80, 60)));
    const auto copied = server.grab(*window);
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(colourAt(*copied, 39, 44), (std::array<int, 3> { 220, 30, 30 }));
    EXPECT_EQ(colourAt(*copied, 40, 44), (std::array<int, 3> { 30, 30, 220 }));
    EXPECT_EQ(colourAt(*copied, 40, 45), (std::array<int, 3> { 0, 200, 0 }));

    // A frame of another shape keeps it: as wide as the window, centred
    // between black bars above and below; then one as tall as the window
    // between bars on the sides, the old picture's edges painted over.
    EXPECT_TRUE(sink->presentFrame(halves(160, 60)));
    const auto wide = server.grab(*window);
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(colourAt(*wide, 5, 14), (std::array<int, 3> { 0, 0, 0 }));
    EXPECT_EQ(colourAt(*wide, 5, 16), (std::array<int, 3> { 220, 30, 30 }));
    EXPECT_EQ(colourAt(*wide, 75, 43), (std::array<int, 3> { 0, 200, 0 }));
    EXPECT_EQ(colourAt(*wide, 75, 45), (std::array<int, 3> { 0, 0, 0 }));
    EXPECT_TRUE(sink->presentFrame(halves(30, 60)));
    const auto tall = server.grab(*window);
    ASSERT_TRUE(tall.has_value());
    EXPECT_EQ(colourAt(*tall, 24, 5), (std::array<int, 3> { 0, 0, 0 }));
    EXPECT_EQ(colourAt(*tall, 26, 5), (std::array<int, 3> { 220, 30, 30 }));
    EXPECT_EQ(colourAt(*tall, 53, 5), (std::array<int, 3> { 30, 30, 220 }));
    EXPECT_EQ(colourAt(*tall, 56, 5), (std::array<int, 3> { 0, 0, 0 }));
    sink.reset();
    EXPECT_FALSE(server.hasWindow(*window)) << "the window outlived its sink";
    GLContextEGL::setCurrentContext(nullptr);
}

TEST(FrameFitTest, AFrameFitsAsLargeAsTheWindowAllowsWithItsShapeCentred)
{
    struct Row {
        double frameWidth, frameHeight;
        int windowWidth, windowHeight;
        FrameFit expected;
    };
    const Row rows[] = {
        { 400, 300, 400, 300, { 0, 0, 400, 300 } },       // the same size
        { 800, 600, 600, 450, { 0, 0, 600, 450 } },       // the same shape
        { 400, 300, 812, 700, { 0, 45, 812, 609 } },      // taller window: bars above and below
        { 812, 375, 1920, 1080, { 0, 96, 1920, 887 } },   // wider frame on 16:9
        { 400, 300, 1920, 1080, { 240, 0, 1440, 1080 } }, // wider window: bars on the sides
        { 1, 1000, 10, 10, { 4, 0, 1, 10 } },             // a sliver keeps a pixel
        { 0, 300, 800, 600, {} },
        { 400, 300, 0, 600, {} },
    };
    for (const Row& row : rows) {
        const FrameFit fit = fitFrame(row.frameWidth, row.frameHeight, row.windowWidth, row.windowHeight);
        EXPECT_EQ((std::array<int, 4> { fit.x, fit.y, fit.width, fit.height }),
            (std::array<int, 4> { row.expected.x, row.expected.y, row.expected.width, row.expected.height }))
            << row.frameWidth << "x" << row.frameHeight << " in " << row.windowWidth << "x" << row.windowHeight;
    }
}

TEST(FrameSinkKindTest, HeadlessUnlessADisplayIsNamed)
{
    struct Row {
        const char* display;
        const char* wayland;
        const char* headless;
        FrameSinkKind expected;
    };
    const Row rows[] = {
        { nullptr, nullptr, nullptr, FrameSinkKind::Png },
        { ":0", nullptr, nullptr, FrameSinkKind::Window },
        { nullptr, "wayland-0", nullptr, FrameSinkKind::Window },
        { ":0", nullptr, "1", FrameSinkKind::Png },
        { "", "", nullptr, FrameSinkKind::Png },
    };
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv headless("OSTREL_HEADLESS", nullptr);
    for (const Row& row : rows) {
        display.set(row.display);
        wayland.set(row.wayland);
        headless.set(row.headless);
        EXPECT_EQ(defaultFrameSinkKind(), row.expected) << (row.display ? row.display : "-") << " " << (row.wayland ? row.wayland : "-");
    }
    EXPECT_NE(dynamic_cast<FrameSinkPng*>(createFrameSink(FrameSinkKind::Png, 1, 1, "x").get()), nullptr);
}

} // namespace
} // namespace gl
