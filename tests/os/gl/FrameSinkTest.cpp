#include "os/gl/FrameSinkPng.h"
#include "os/gl/FrameSinkSdlWindow.h"
#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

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
    EXPECT_TRUE(sink->presentFrame(gradient(4, 4))) << "a new size makes a new texture";
    EXPECT_FALSE(sink->presentFrame(RgbaImage {}));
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
