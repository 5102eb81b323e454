/*
 * Saves a rectangle of a WebGL canvas to a temporary file and reads the file back from disk. SetUp
 * paints the canvas red above green, so a picture written upside down would show. The tests check
 * the scaling, the file type chosen by the JPEG flag, and that impossible sizes give an empty path
 * and leave no file.
 */
#include "engine/runtime/WebGLPixelsTestSupport.h"

#include "engine/storage/FileSystem.h"
#include "os/gl/PngCodec.h"

#include <filesystem>
#include <fstream>

namespace ostrel::test {
namespace {

// The mini-game mode, where every WebGL context draws on a child GL context
// and temporary files have their folder.
class WebGLTempFileTest : public ostrel::testing::NativeContextTest {
protected:
    void SetUp() override
    {
        NativeContextTest::SetUp();
        startContext(1);
        // Comes before getContext below, which needs a maker for WebGL contexts.
        WebGLRenderingContext::installContextMaker();
        m_canvas = ObjectRef<HTMLCanvasElement>::adopt(new HTMLCanvasElement(nullptr, nullptr));
        m_canvas->setWidth(8);
        m_canvas->setHeight(8);
        m_context = m_canvas->getContext(1, 7);
        // Borrowed from m_context, which holds the reference until TearDown.
        gl = static_cast<WebGLRenderingContext*>(m_context.get());
        ASSERT_NE(gl, nullptr);
        // Top half red, bottom half green.
        gl->makeCurrent();
        // Green fills all 8 rows first. GL counts rows from the bottom, so the scissor box at y 4
        // with height 4 then turns the upper half red.
        gl->clearColor(0, 1, 0, 1);
        gl->clear(GL_COLOR_BUFFER_BIT);
        gl->enable(GL_SCISSOR_TEST);
        gl->scissor(0, 4, 8, 4);
        gl->clearColor(1, 0, 0, 1);
        gl->clear(GL_COLOR_BUFFER_BIT);
        // A scissor test left on would also confine later drawing to the upper half.
        gl->disable(GL_SCISSOR_TEST);
    }

    void TearDown() override
    {
        // The context goes first, then its canvas, and the runtime they live in last.
        m_context.reset();
        m_canvas.reset();
        NativeContextTest::TearDown();
    }

    static std::string readAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    WebGLRenderingContext* gl = nullptr;

private:
    ObjectRef<HTMLCanvasElement> m_canvas;
    ObjectRef<RenderingContext> m_context;
};

TEST_F(WebGLTempFileTest, WritesThePictureUprightAsPngOrJpeg)
{
    // The picture has to come from a child context here, not from the root one.
    ASSERT_FALSE(gl->isOnRootGLContext());
    // Reads 8 x 8 pixels and writes them at 4 x 4, so the file also shows the scaling.
    const std::string pngPath = gl->toTempFilePathSync(0, 0, 8, 8, 4, 4, false, 100);
    // rfind with position 0 can match at the start alone, which makes it a prefix test.
    ASSERT_EQ(pngPath.rfind("user://tmp/", 0), 0u) << pngPath;
    ASSERT_EQ(pngPath.substr(pngPath.size() - 4), ".png");
    const std::optional<gl::RgbaImage> image = gl::readPngFile(FileSystem::toDiskPath(pngPath));
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, 4);
    ASSERT_EQ(image->height, 4);
    EXPECT_EQ(image->pixels[0], 255) << "top row red";
    // Byte 4 * 4 * 3 + 1 = 49 is the green byte of the first pixel in the last of four rows.
    EXPECT_EQ(image->pixels[4 * 4 * 3 + 1], 255) << "bottom row green";

    const std::string jpegPath = gl->toTempFilePathSync(0, 4, 8, 4, 8, 4, true, 50);
    ASSERT_EQ(jpegPath.substr(jpegPath.size() - 4), ".jpg");
    const std::string jpeg = readAll(FileSystem::toDiskPath(jpegPath));
    ASSERT_GT(jpeg.size(), 2u);
    // A JPEG stream starts with the bytes FF D8. The pixels are not compared, as the format is
    // lossy.
    EXPECT_EQ(static_cast<uint8_t>(jpeg[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(jpeg[1]), 0xD8);
}

TEST_F(WebGLTempFileTest, RefusesSizesThatCannotBeReadWithoutMakingAFile)
{
    const int32_t limit = gl->maxTextureSize();
    struct Row {
        GLsizei width;
        GLsizei height;
    };
    // Negative, zero and one past the largest texture size, in width and in height.
    for (const Row& row : { Row { -1, 8 }, Row { 8, -5 }, Row { 0, 8 }, Row { limit + 1, 8 }, Row { 8, limit + 1 } }) {
        EXPECT_EQ(gl->toTempFilePathSync(0, 0, row.width, row.height, 8, 8, false, 100), "")
            << row.width << " x " << row.height;
    }
    const std::string tmp = FileSystem::toDiskPath("user://tmp/");
    // The folder may not exist yet, and is_empty throws on a missing path, so existence is tested
    // first.
    const bool empty = !std::filesystem::exists(tmp) || std::filesystem::is_empty(tmp);
    EXPECT_TRUE(empty) << "a refused call left a file in " << tmp;
}

} // namespace
} // namespace ostrel::test
