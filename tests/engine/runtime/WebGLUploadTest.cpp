/*
 * Uploads arrays and images into textures and reads the pixels back to see what reached GL.
 * Refused calls are recognised by three signs together: the WebGL log line, the error from
 * getError and a texture that kept its old pixels. The array tests cover buffer sizes, formats,
 * premultiplying and flipping; the image tests cover format rules, images without pixels and the
 * unpack alignment. State set by pixelStorei lasts from call to call, so the tests set it again
 * wherever a row depends on it.
 */
#include "engine/runtime/WebGLPixelsTestSupport.h"

#include "engine/base/Base64.h"
#include "engine/render/image/Image.h"
#include "engine/render/webgl/WebGLPixelTransfer.h"

namespace ostrel::test {
namespace {

using WebGLUploadTest = WebGLRuntimeTest;

constexpr const char* kShortBuffer = "WebGL.texImage2D: Error(GL_INVALID_OPERATION): buffer size not big enough";

// Each row uploads a view into a texture that holds a 3 x 2 RGBA picture of
// 7s; a refused upload must leave that picture, and GL must see no call.
TEST_F(WebGLUploadTest, ArrayUploadsAreCheckedAgainstWhatGLReadsFromTheView)
{
    // The `logged` text is the engine's refusal and is empty when its checks pass. glError is set
    // apart from it because GL can still refuse a call that the engine let through.
    struct Row {
        const char* name;
        GLenum format;
        GLenum type;
        size_t bytes;
        GLint alignment;
        std::string logged;
        GLenum glError;
    };
    // The size needed is one full stride for the first row plus the bare bytes of the last. RGBA:
    // 12 + 12 = 24. RGB at alignment 1: 9 + 9 = 18. With 4444 a row is 6 bytes, padded to 8: 8 + 6
    // = 14. The half floats have their full 3 * 2 * 8 = 48 bytes, so the type alone is refused.
    const Row rows[] = {
        { "RGBA rows of 12 bytes", GL_RGBA, GL_UNSIGNED_BYTE, 24, 4, "", GL_NO_ERROR },
        { "RGBA one byte short", GL_RGBA, GL_UNSIGNED_BYTE, 23, 4, kShortBuffer, GL_INVALID_OPERATION },
        // RGB rows of 9 bytes are read 12 apart: 12 + 9 bytes.
        { "RGB padded rows", GL_RGB, GL_UNSIGNED_BYTE, 21, 4, "", GL_NO_ERROR },
        { "RGB unpadded count", GL_RGB, GL_UNSIGNED_BYTE, 18, 4, kShortBuffer, GL_INVALID_OPERATION },
        { "RGB at alignment 1", GL_RGB, GL_UNSIGNED_BYTE, 18, 1, "", GL_NO_ERROR },
        { "half floats", GL_RGBA, kGLHalfFloatOES, 48, 4,
            "WebGL.texImage2D: Error(GL_INVALID_VALUE): format or type invalid", GL_INVALID_VALUE },
        // Two bytes a pixel pass the checks; GL itself refuses RGB with 4444.
        { "RGB with 4444", GL_RGB, GL_UNSIGNED_SHORT_4_4_4_4, 14, 4, "", GL_INVALID_OPERATION },
    };
    WebGLTexture* texture = boundTexture(child);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes sevens(24, 7);
        // The picture of 7s goes in at a fixed alignment; the row's own alignment is set after it
        // and applies just to the upload under test.
        child->pixelStorei(GL_UNPACK_ALIGNMENT, 4);
        child->texImage2DPixels(GL_TEXTURE_2D, 0, GL_RGBA, 3, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, viewOf(sevens));
        child->pixelStorei(GL_UNPACK_ALIGNMENT, row.alignment);
        Bytes view(row.bytes, 200);
        child->texImage2DPixels(GL_TEXTURE_2D, 0, static_cast<GLint>(row.format), 3, 2, 0, row.format, row.type,
            viewOf(view));
        EXPECT_EQ(takeWebGLLine(), row.logged);
        EXPECT_EQ(child->getError(), row.glError);
        const Bytes after = pixelsOf(child, texture, 3, 2);
        // When GL itself refuses the call, neither branch applies and the log and error checks
        // above are all that is asked.
        if (!row.logged.empty()) {
            EXPECT_EQ(after, sevens) << "a refused upload reached GL";
        } else if (row.glError == GL_NO_ERROR) {
            EXPECT_EQ(after[0], 200) << "the upload did not reach GL";
        }
    }
}

TEST_F(WebGLUploadTest, SubImageUploadsAreCheckedTheSameWay)
{
    WebGLTexture* texture = boundTexture(child);
    Bytes sevens(24, 7);
    child->texImage2DPixels(GL_TEXTURE_2D, 0, GL_RGBA, 3, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, viewOf(sevens));
    // One byte less than the 24 that 3 x 2 RGBA pixels take.
    Bytes shortView(23, 1);
    child->texSubImage2DPixels(GL_TEXTURE_2D, 0, 0, 0, 3, 2, GL_RGBA, GL_UNSIGNED_BYTE, viewOf(shortView));
    EXPECT_EQ(takeWebGLLine(), "WebGL.texSubImage2D: Error(GL_INVALID_OPERATION): buffer size not big enough");
    // One pixel of four half floats needs 8 bytes, so 32 are plenty and the type must be the
    // reason for the refusal.
    Bytes floats(32);
    child->texSubImage2DPixels(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, kGLHalfFloatOES, viewOf(floats));
    EXPECT_EQ(takeWebGLLine(), "WebGL.texSubImage2D: Error(GL_INVALID_VALUE): format or type invalid");
    // Checked once after both refusals: neither of them may have written anything.
    EXPECT_EQ(pixelsOf(child, texture, 3, 2), sevens);

    // The second row's last two pixels, from a view that holds just them.
    Bytes two = { 10, 20, 30, 255, 40, 50, 60, 255 };
    child->texSubImage2DPixels(GL_TEXTURE_2D, 0, 1, 1, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, viewOf(two));
    EXPECT_EQ(takeWebGLLine(), "");
    const Bytes after = pixelsOf(child, texture, 3, 2);
    // Pixel (1, 1) starts at byte 16: 12 for the first row and 4 for the pixel before it.
    EXPECT_EQ(Bytes(after.begin() + 16, after.end()), (Bytes { 10, 20, 30, 255, 40, 50, 60, 255 }));
}

TEST_F(WebGLUploadTest, PremultiplyAndFlipShapeTheUploadedRows)
{
    struct Row {
        bool premultiply;
        bool flipY;
        Bytes expected;
    };
    // Two rows of one pixel: (200, 100, 50, 127) above (10, 20, 30, 255).
    const Row rows[] = {
        { false, false, { 200, 100, 50, 127, 10, 20, 30, 255 } },
        { true, false, { 100, 50, 25, 127, 10, 20, 30, 255 } },
        { false, true, { 10, 20, 30, 255, 200, 100, 50, 127 } },
        { true, true, { 10, 20, 30, 255, 100, 50, 25, 127 } },
    };
    WebGLTexture* texture = boundTexture(child);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.premultiply ? "premultiplied" : "straight") + (row.flipY ? ", flipped" : ""));
        // Both settings are written in each row, as they would otherwise carry over from the row
        // before.
        child->pixelStorei(0x9241, row.premultiply ? 1 : 0);
        child->pixelStorei(0x9240, row.flipY ? 1 : 0);
        Bytes pixels = { 200, 100, 50, 127, 10, 20, 30, 255 };
        child->texImage2DPixels(GL_TEXTURE_2D, 0, GL_RGBA, 1, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, viewOf(pixels));
        EXPECT_EQ(pixelsOf(child, texture, 1, 2), row.expected);
        // The upload has to convert a copy, because the array belongs to the script.
        EXPECT_EQ(pixels[0], 200) << "the script's view changed";
    }
    // Flipped RGB rows keep their padding: three rows of 3 x 3 bytes, 12 apart.
    child->pixelStorei(0x9241, 0);
    // Flipping is still on from the last row. The 21 bytes are 9 of the first row, 3 of padding
    // and 9 of the last row, which has none, so a flip must not read padding after the last row.
    Bytes rgb = { 1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0, 4, 4, 4, 5, 5, 5, 6, 6, 6 };
    child->texImage2DPixels(GL_TEXTURE_2D, 0, GL_RGB, 3, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, viewOf(rgb));
    EXPECT_EQ(takeWebGLLine(), "");
    // The second row comes first, and the padding zeros appear nowhere. An RGB texture reads back
    // with alpha 255.
    EXPECT_EQ(pixelsOf(child, texture, 3, 2),
        (Bytes { 4, 4, 4, 255, 5, 5, 5, 255, 6, 6, 6, 255, 1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255 }));
}

class WebGLImageUploadTest : public WebGLRuntimeTest {
protected:
    // An image of a 2 x 1 PNG (red, then blue), loaded from its bytes.
    Image* loadedImage() { return loadedImage(makeRgbaPng(2, 1, { 255, 0, 0, 255, 0, 0, 255, 255 })); }

    Image* loadedImage(const std::string& png)
    {
        // The fixture keeps the reference in m_images, so the returned pointer stays valid until
        // TearDown.
        auto* image = new Image();
        m_images.push_back(ObjectRef<Image>::adopt(image));
        image->loadByBase64("data:image/png;base64," + base64Encode(png.data(), png.size()));
        // ASSERT_TRUE would not compile here, as it returns without a value. A failed load is
        // therefore reported but does not stop the test.
        EXPECT_TRUE(pumpUntil([image] { return image->isLoaded(); }));
        return image;
    }

    void TearDown() override
    {
        // The images are let go before the base class takes the runtime down.
        m_images.clear();
        WebGLRuntimeTest::TearDown();
    }

private:
    std::vector<ObjectRef<Image>> m_images;
};

TEST_F(WebGLImageUploadTest, ImageUploadsCheckFormatAndTypeAndUploadAtTheImageSize)
{
    Image* image = loadedImage();
    WebGLTexture* texture = boundTexture(child);
    struct Row {
        GLint internalFormat;
        GLenum format;
        GLenum type;
        std::string logged;
    };
    // The two refused rows come first. In GL, 4444 goes with RGBA, so RGB with it is a mismatch;
    // the second row's format differs from its internal format. The last row is the first to reach
    // the texture.
    const Row rows[] = {
        { GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_4_4_4_4, "WebGL.texImage2D: Error(GL_INVALID_ENUM): type must be matched with format" },
        { GL_RGBA, GL_RGB, GL_UNSIGNED_BYTE,
            "WebGL.texImage2D: Error(GL_INVALID_ENUM): format must be the same as internalformat" },
        { GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, "" },
    };
    for (const Row& row : rows) {
        child->texImage2DImage(GL_TEXTURE_2D, 0, row.internalFormat, row.format, row.type, image);
        EXPECT_EQ(takeWebGLLine(), row.logged);
        EXPECT_EQ(child->getError(), static_cast<GLenum>(row.logged.empty() ? GL_NO_ERROR : GL_INVALID_ENUM));
    }
    // The size 2 x 1 comes from the image, since no call passes one.
    EXPECT_EQ(pixelsOf(child, texture, 2, 1), (Bytes { 255, 0, 0, 255, 0, 0, 255, 255 }));
    EXPECT_EQ(texture->width(), 2) << "the upload is recorded in the bound texture";

    // An image that has not loaded gives one texel of zeros.
    ObjectRef<Image> unloaded = ObjectRef<Image>::adopt(new Image());
    child->texImage2DImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, unloaded.get());
    EXPECT_EQ(takeWebGLLine(), "");
    EXPECT_EQ(pixelsOf(child, texture, 1, 1), (Bytes { 0, 0, 0, 0 }));
    EXPECT_EQ(child->getError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Decoded rows are packed: at an unpack alignment of 8, GL would read the 12
// bytes rows of a 3 pixel wide RGBA picture 16 apart, past the pixels' end.
TEST_F(WebGLImageUploadTest, ImageRowsAreReadPackedWhateverTheUnpackAlignment)
{
    // At alignment 8 the second row would start at byte 16 and end at 28, while the picture has 24
    // bytes.
    const Bytes rows = { 1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255, 4, 4, 4, 255, 5, 5, 5, 255, 6, 6, 6, 255 };
    Image* image = loadedImage(makeRgbaPng(3, 2, rows));
    WebGLTexture* texture = boundTexture(child);
    child->pixelStorei(GL_UNPACK_ALIGNMENT, 8);
    child->texImage2DImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, image);
    EXPECT_EQ(pixelsOf(child, texture, 3, 2), rows);
    // The engine may change the alignment for its own upload, but the value the script set has to
    // be in force afterwards.
    EXPECT_EQ(child->glContext()->stateCache().unpackAlignment, 8);
}

// Uploads an RGBA picture as RGB into part of a texture, with an alignment and a flip setting that
// do not suit it.
TEST_F(WebGLImageUploadTest, SubImageUploadsDecodeTheImageAtUnpackAlignmentOne)
{
    Image* image = loadedImage();
    WebGLTexture* texture = boundTexture(child);
    Bytes zeros(3 * 2 * 3, 0);
    // Rows of 3 RGB pixels are 9 bytes, so the 18 zeros are enough at alignment 1 and too few at
    // 4.
    child->pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    child->texImage2DPixels(GL_TEXTURE_2D, 0, GL_RGB, 3, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, viewOf(zeros));
    child->pixelStorei(GL_UNPACK_ALIGNMENT, 8);
    // The image is one row high, so flipping it must change nothing.
    child->pixelStorei(0x9240, 1);
    child->texSubImage2DImage(GL_TEXTURE_2D, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, image);
    // A null image is refused with a log line and INVALID_VALUE, and must not disturb the upload
    // before it.
    child->texSubImage2DImage(GL_TEXTURE_2D, 0, 0, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(takeWebGLLine(), "WebGL.texSubImage2D: Error(GL_INVALID_VALUE): no image data");
    const Bytes after = pixelsOf(child, texture, 3, 2);
    // From pixel (1, 1) on: the red and the blue pixel of the image, with alpha 255 because the
    // texture is RGB.
    EXPECT_EQ(Bytes(after.begin() + 16, after.end()), (Bytes { 255, 0, 0, 255, 0, 0, 255, 255 }));
    EXPECT_EQ(child->glContext()->stateCache().unpackAlignment, 8) << "the alignment was not put back";
    // The error is reported once; the second getError finds the flag cleared, so the accepted
    // upload left none of its own.
    EXPECT_EQ(child->getError(), static_cast<GLenum>(GL_INVALID_VALUE)) << "the refused upload";
    EXPECT_EQ(child->getError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
} // namespace ostrel::test
