// Sub-image uploads and copies at offsets that leave the texture level: a
// driver that adds offset and size in 32 bits sees an offset near 2^31 plus
// a small size wrap round to a small sum, and would write outside the level.
// Every variant is refused before GL sees it, the texture keeps its pixels
// and getError reports INVALID_VALUE.

#include "engine/runtime/WebGLPixelsTestSupport.h"

#include "engine/base/Base64.h"
#include "engine/render/gl/TextureLevelSizes.h"
#include "engine/render/image/Image.h"

#include <cstdint>
#include <functional>
#include <limits>

namespace ostrel::test {
namespace {

// The extremes of GLint, for offsets whose sum with a size leaves 32 bits: (kIntMax - 1) + 2 is
// 2^31, which wraps to kIntMin and would pass a plain "sum <= width" test.
constexpr GLint kIntMax = std::numeric_limits<GLint>::max();
constexpr GLint kIntMin = std::numeric_limits<GLint>::min();
constexpr GLenum kETC1 = 0x8D64;

// Prepares one 2 x 2 source for each kind of upload, plus a painted framebuffer for the copies.
// None of them holds the value 7, so a texture of 7s shows whether anything was written.
class WebGLSubImageBoundsTest : public WebGLRuntimeTest {
protected:
    void SetUp() override
    {
        WebGLRuntimeTest::SetUp();
        if (HasFatalFailure())
            return;
        auto* image = new Image();
        m_image = ObjectRef<Image>::adopt(image);
        // Four pixels of four bytes, each byte 200.
        const std::string png = makeRgbaPng(2, 2, Bytes(16, 200));
        image->loadByBase64("data:image/png;base64," + base64Encode(png.data(), png.size()));
        // The image is not assumed to be loaded when loadByBase64 returns, so the runtime is
        // pumped until it is. An unloaded image would not be the 2 x 2 source the rows count on.
        ASSERT_TRUE(pumpUntil([image] { return image->isLoaded(); }));

        // A 2 x 2 WebGL picture and a 2 x 2 2D canvas, both sources of the
        // canvas uploads.
        webglSource = makeContext(2, 2);
        paintRedOverGreen(webglSource, 2, 2);
        canvas2d = makeCanvas(2, 2);
        // Asking for context type 0 turns the canvas into a 2D one before it serves as a source.
        ASSERT_NE(contextOf(canvas2d, 0), nullptr);
        webglCanvas = makeCanvas(2, 2);
        // The cast relies on context type 1 being the WebGL one, the same number the scripts pass
        // to getContext.
        webglCanvasContext = static_cast<WebGLRenderingContext*>(contextOf(webglCanvas, 1));
        paintRedOverGreen(webglCanvasContext, 2, 2);
        // The child's own framebuffer is the source of the copy calls, so it must hold colours
        // other than 7s.
        paintRedOverGreen(child, 8, 8);
        // Drops whatever the setup logged, so a test sees just its own lines.
        log.clear();
    }

    void TearDown() override
    {
        // The image is let go before the base class takes the runtime down.
        m_image.reset();
        WebGLRuntimeTest::TearDown();
    }

    // A 4 x 4 RGBA texture of 7s bound to TEXTURE_2D in the child.
    WebGLTexture* sevensTexture()
    {
        // The texture stays bound when this returns, because the uploads under test act on the
        // binding. The pointer is for reading the pixels back. Calling this again gives the next
        // row a level 0 of 4 x 4 and untouched 7s.
        WebGLTexture* texture = boundTexture(child);
        Bytes sevens(4 * 4 * 4, 7);
        child->texImage2DPixels(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, viewOf(sevens));
        return texture;
    }

    Image* image() const { return m_image.get(); }

    WebGLRenderingContext* webglSource = nullptr;
    HTMLCanvasElement* canvas2d = nullptr;
    HTMLCanvasElement* webglCanvas = nullptr;
    WebGLRenderingContext* webglCanvasContext = nullptr;

private:
    ObjectRef<Image> m_image;
};

// Each variant writes 2 x 2 pixels at (x, y) of level 0.
struct Variant {
    const char* name;
    const char* call;
    // Called with the offset of each row. The closures capture the test's locals or the fixture,
    // so a Variant must not outlive the test body.
    std::function<void(GLint, GLint)> write;
    // Whether GL itself accepts the variant where the rectangle fits.
    bool glAccepts = true;
};

// Crosses each variant with each offset. A fitting rectangle must pass without a log line; any
// other must give the log line, INVALID_VALUE and unchanged pixels.
TEST_F(WebGLSubImageBoundsTest, EveryVariantRefusesARectangleOutsideTheLevel)
{
    Bytes pixels(2 * 2 * 4, 100);
    // One ETC1 block covers 4 x 4 pixels in 8 bytes, enough for the 2 x 2 rectangle, so the data
    // size gives no reason to refuse.
    Bytes compressed(8, 0);
    const Variant variants[] = {
        { "typed array", "texSubImage2D",
            [&](GLint x, GLint y) {
                child->texSubImage2DPixels(GL_TEXTURE_2D, 0, x, y, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, viewOf(pixels));
            } },
        { "image", "texSubImage2D",
            [this](GLint x, GLint y) {
                // No size is passed here or for the canvases: it comes from the source, which is
                // why the fixture makes each source 2 x 2.
                child->texSubImage2DImage(GL_TEXTURE_2D, 0, x, y, GL_RGBA, GL_UNSIGNED_BYTE, image());
            } },
        { "2D canvas", "texSubImage2D",
            [this](GLint x, GLint y) {
                child->texSubImage2DCanvas(GL_TEXTURE_2D, 0, x, y, GL_RGBA, GL_UNSIGNED_BYTE, canvas2d);
            } },
        { "WebGL canvas", "texSubImage2D",
            [this](GLint x, GLint y) {
                child->texSubImage2DCanvas(GL_TEXTURE_2D, 0, x, y, GL_RGBA, GL_UNSIGNED_BYTE, webglCanvas);
            } },
        { "framebuffer copy", "copyTexSubImage2D",
            [this](GLint x, GLint y) {
                // The source rectangle lies at the origin, inside the framebuffer, so the
                // destination alone decides the outcome.
                child->copyTexSubImage2D(GL_TEXTURE_2D, 0, x, y, 0, 0, 2, 2);
            } },
        // ETC1 has no sub-images in GL: only the refusals are the engine's.
        { "compressed", "compressedTexSubImage2D",
            [&](GLint x, GLint y) {
                child->compressedTexSubImage2D(GL_TEXTURE_2D, 0, x, y, 2, 2, kETC1, viewOf(compressed));
            },
            false },
    };
    struct Row {
        const char* name;
        GLint x;
        GLint y;
        bool fits;
    };
    // A 2 x 2 rectangle fits a 4 x 4 level for offsets 0 to 2: 2 + 2 = 4 just fits, 3 + 2 = 5 does
    // not. In 32 bits, kIntMax + 2 wraps to -2147483647, which is below 4 as well, so a check has
    // to avoid the sum or widen it.
    const Row rows[] = {
        { "origin", 0, 0, true },
        { "far corner", 2, 2, true },
        { "one past the right edge", 3, 0, false },
        { "one past the bottom edge", 0, 3, false },
        { "x whose sum wraps to the most negative", kIntMax - 1, 0, false },
        { "x at the largest", kIntMax, 0, false },
        { "y at the largest", 0, kIntMax, false },
        { "x and y near 2^31", kIntMax - 1, kIntMax - 1, false },
        { "negative x", -1, 0, false },
        { "most negative y", 0, kIntMin, false },
    };
    for (const Variant& variant : variants) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(variant.name) + ", " + row.name);
            // Rows that fit change the texture, so each row starts again from 7s.
            WebGLTexture* texture = sevensTexture();
            log.clear();
            variant.write(row.x, row.y);
            // The pixels are read before getError is asked, so reading them back must leave a
            // pending error in place.
            const Bytes after = pixelsOf(child, texture, 4, 4);
            if (row.fits) {
                EXPECT_EQ(takeWebGLLine(), "");
                // For the compressed variant the check ends with the missing log line, since GL
                // may still raise an error of its own there.
                if (variant.glAccepts) {
                    EXPECT_EQ(child->getError(), static_cast<GLenum>(GL_NO_ERROR));
                    EXPECT_NE(after, Bytes(4 * 4 * 4, 7)) << "the upload did not reach GL";
                }
            } else {
                // The line names the script function, so the variants that share texSubImage2D
                // share their text too.
                EXPECT_EQ(takeWebGLLine(),
                    std::string("WebGL.") + variant.call + ": Error(GL_INVALID_VALUE): rectangle outside the texture level");
                EXPECT_EQ(child->getError(), static_cast<GLenum>(GL_INVALID_VALUE));
                EXPECT_EQ(after, Bytes(4 * 4 * 4, 7)) << "a refused upload reached GL";
            }
            // The compressed variant can leave GL's own error unread, which the next row would
            // otherwise take for its own.
            while (child->getError() != GL_NO_ERROR) { }
        }
    }
}

// Each level is checked at its own size, as the engine last defined it.
TEST_F(WebGLSubImageBoundsTest, LevelsAreCheckedAtTheSizeTheyWereLastGiven)
{
    Bytes pixels(2 * 2 * 4, 100);
    struct Row {
        const char* name;
        std::function<void()> define;
        GLint level;
        GLint x;
        GLint y;
        bool fits;
    };
    // The texture stays bound through all the rows, which redefine its levels. The pointer is
    // needed again at the end for its name.
    WebGLTexture* texture = sevensTexture();
    // From a 4 x 4 base this makes level 1 of 2 x 2 and level 2 of 1 x 1, sizes that no upload
    // call states.
    const auto mipmaps = [this] { child->generateMipmap(GL_TEXTURE_2D); };
    const auto grow = [this] {
        // The empty view passes no pixels: the call sets the size of the level and nothing in this
        // test reads its contents.
        child->texImage2DPixels(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, WebGLArrayView {});
    };
    const auto shrinkByCopy = [this] { child->copyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 3, 3, 0); };
    // Each answer is offset plus 2 against the size of the level. Level 1: 0 + 2 fits 2, 1 + 2
    // does not. Grown to 8: 6 + 2 just fits, though it would fail at the old size of 4. Cut to 3:
    // 2 + 2 fails, though it would have fitted 4, while 1 + 2 fits.
    const Row rows[] = {
        { "mipmap level 1 of a 4 x 4 base holds 2 x 2", mipmaps, 1, 0, 0, true },
        { "past mipmap level 1", mipmaps, 1, 1, 0, false },
        { "mipmap level 2 holds 1 x 1", mipmaps, 2, 0, 0, false },
        { "level 0 grown to 8 x 8", grow, 0, 6, 6, true },
        { "level 0 cut to 3 x 3 by a copy", shrinkByCopy, 0, 2, 0, false },
        { "level 0 of 3 x 3 still holds 2 x 2 at 1, 1", shrinkByCopy, 0, 1, 1, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes sevens(4 * 4 * 4, 7);
        // Puts level 0 back to 4 x 4, so a size left by the row before cannot decide this one.
        child->texImage2DPixels(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, viewOf(sevens));
        row.define();
        // Cleared after the level is defined, so the line taken below can come from the sub-image
        // upload alone.
        log.clear();
        child->texSubImage2DPixels(GL_TEXTURE_2D, row.level, row.x, row.y, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE,
            viewOf(pixels));
        EXPECT_EQ(takeWebGLLine().empty(), row.fits);
        EXPECT_EQ(child->getError(), static_cast<GLenum>(row.fits ? GL_NO_ERROR : GL_INVALID_VALUE));
    }
    // A deleted texture's sizes go with it: its name may come back.
    const GLuint name = texture->name();
    child->deleteTexture(texture);
    // The cached functions below act on the current GL context, unlike the methods called on
    // `child`.
    child->makeCurrent();
    // GL ES 2 lets a deleted name be bound again, which starts a new texture without any levels. A
    // size remembered for the old texture would let an upload through that has no level to land
    // in.
    cachedBindTexture(GL_TEXTURE_2D, name);
    EXPECT_FALSE(TextureLevelSizes::boundLevelSize(GL_TEXTURE_2D, 0));
    cachedBindTexture(GL_TEXTURE_2D, 0);
}

// A copy's source rectangle may lie outside the framebuffer, but not so far
// that clipping it to the framebuffer overflows.
TEST_F(WebGLSubImageBoundsTest, CopySourcesThatOverflowAreRefused)
{
    struct Row {
        const char* name;
        GLint x;
        GLint y;
        bool refused;
    };
    // The framebuffer is 8 x 8, so (100, 100) lies wholly outside and is still allowed. The right
    // edge kIntMax - 1 + 2 is 2^31, one more than a GLint holds. For kIntMin, the distance to the
    // left edge at 0 is 2^31 too, so clipping there would overflow.
    const Row rows[] = {
        { "inside", 0, 0, false },
        { "partly left of the framebuffer", -1, 0, false },
        { "wholly outside", 100, 100, false },
        { "right edge past the largest", kIntMax - 1, 0, true },
        { "most negative x", kIntMin, 0, true },
        { "bottom edge past the largest", 0, kIntMax, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WebGLTexture* texture = sevensTexture();
        // The sub-image copy goes first, while level 0 is still 4 x 4; when accepted, the second
        // copy redefines the level as 2 x 2. Both destinations are valid, so a refusal can come
        // from the source alone.
        child->copyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, row.x, row.y, 2, 2);
        child->copyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, row.x, row.y, 2, 2, 0);
        const std::vector<std::string> lines = takeWebGLLines();
        if (row.refused) {
            // Fatal, because the next checks index both lines. They come in the order of the two
            // calls.
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_NE(lines[0].find("WebGL.copyTexSubImage2D: Error(GL_INVALID_VALUE): source rectangle out of range"),
                std::string::npos);
            EXPECT_NE(lines[1].find("WebGL.copyTexImage2D: Error(GL_INVALID_VALUE): source rectangle out of range"),
                std::string::npos);
            EXPECT_EQ(child->getError(), static_cast<GLenum>(GL_INVALID_VALUE));
            // Still 4 x 4 of 7s: the first copy wrote nothing and the second did not redefine the
            // level.
            EXPECT_EQ(pixelsOf(child, texture, 4, 4), Bytes(4 * 4 * 4, 7));
        } else {
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(child->getError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }
}

// The renderers call the GL wrappers without WebGL's checks: the wrappers
// refuse the same rectangles themselves, with a log line.
TEST_F(WebGLSubImageBoundsTest, TheGLWrappersRefuseForEveryCaller)
{
    WebGLTexture* texture = sevensTexture();
    // The wrappers take no context argument and work on the current one, so the child has to be
    // current for the bound texture to be the one tested.
    child->makeCurrent();
    Bytes pixels(2 * 2 * 4, 100);
    log.clear();
    // One refusal for each cause: a destination x past the level, a destination y past it, and in
    // the last call a valid destination with a source whose right edge overflows.
    cachedTexSubImage2D(GL_TEXTURE_2D, 0, kIntMax - 1, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    cachedCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, kIntMax, 0, 0, 2, 2);
    cachedCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kIntMax, 0, 2, 2);
    std::vector<std::string> refusals;
    for (const std::string& line : log.lines()) {
        // Keeps the refusals and cuts off whatever the log puts before "GL: ", so the texts can be
        // compared whole and in order.
        if (line.find("refused") != std::string::npos)
            refusals.push_back(line.substr(line.find("GL: ")));
    }
    EXPECT_EQ(refusals,
        (std::vector<std::string> {
            "GL: texSubImage2D of 2 x 2 at (2147483646, 0) refused: it does not lie inside level 0 of the texture",
            "GL: copyTexSubImage2D of 2 x 2 at (0, 2147483647) refused: it does not lie inside level 0 of the texture",
            "GL: copyTexSubImage2D from 2 x 2 at (2147483647, 0) refused: the source rectangle overflows" }));
    EXPECT_EQ(pixelsOf(child, texture, 4, 4), Bytes(4 * 4 * 4, 7));
    // Inside the level the wrapper passes the call on.
    cachedTexSubImage2D(GL_TEXTURE_2D, 0, 2, 2, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Byte 4 * (2 * 4 + 2) = 40 is the red byte of pixel (2, 2), the first one this upload writes.
    EXPECT_EQ(pixelsOf(child, texture, 4, 4)[4 * (2 * 4 + 2)], 100);
}

} // namespace
} // namespace ostrel::test
