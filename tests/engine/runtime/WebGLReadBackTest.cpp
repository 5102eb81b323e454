/*
 * Checks the pixels and resources that pass between a WebGL context and its surroundings: reads
 * into script arrays, renderbuffer storage, extension lookups, copies between canvases and PNG
 * data URLs. Most tests paint a picture with its top half red and its bottom half green, move it
 * along one path, then look at single pixels to see which row came first. Expected log lines are
 * taken from the fixture's log, and taking them empties it, so a check sees just what was logged
 * since the previous one. Contexts keep their GL state between calls, so the order of paints,
 * binds and error reads matters within a test.
 */
#include "engine/runtime/WebGLPixelsTestSupport.h"

#include "engine/base/Base64.h"
#include "engine/render/canvas/CanvasRenderingContext2D.h"
#include "engine/render/image/ImageDataUrl.h"
#include "engine/render/webgl/WebGLExtensionSupport.h"
#include "engine/render/webgl/WebGLPixelTransfer.h"
#include "os/gl/PngCodec.h"

#include <algorithm>
#include <cstring>

namespace ostrel::test {
namespace {

using WebGLReadBackTest = WebGLRuntimeTest;

const Bytes kRedPixel = { 255, 0, 0, 255 };
const Bytes kGreenPixel = { 0, 255, 0, 255 };

// Expects tightly packed RGBA rows and checks no bounds, so callers first make sure the buffer has
// the size they index. With width 8, pixel (4, 7) starts at byte (7 * 8 + 4) * 4 = 240. Row 0 is
// simply the first row stored: the bottom one for a framebuffer read, the top one for image data.
Bytes pixelAt(const Bytes& pixels, int width, int x, int y)
{
    const auto at = static_cast<size_t>((y * width + x) * 4);
    return Bytes(pixels.begin() + static_cast<long>(at), pixels.begin() + static_cast<long>(at + 4));
}

// Every refused read logs its line and leaves the destination as it was;
// formats and types the read-back does not take are dropped silently.
TEST_F(WebGLReadBackTest, ReadPixelsChecksKindAndAlignedSizeBeforeTouchingTheDestination)
{
    struct Row {
        const char* name;
        GLsizei width;
        GLsizei height;
        GLenum format;
        GLenum type;
        GLint packAlignment;
        ElementKind kind;
        size_t bytes;
        // Empty means that no WebGL line may appear, which holds for a successful read and for a
        // silently dropped one alike.
        std::string logged;
        bool written;
    };
    // A refused row breaks one rule and meets the others, so its line can come from that rule
    // only. The 64 bytes of floats would be ample for 2 x 2 RGBA, and 15 bytes is one less than 2
    // * 2 * 4. One RGBA float pixel takes 16 bytes, not 12. The RGB read needs 16 bytes for the
    // first row and 9 for the last, which gets no padding: 25, one more than the 24 given.
    const Row rows[] = {
        { "bytes", 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, 4, ElementKind::Uint8, 16, "", true },
        { "floats for bytes", 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, 4, ElementKind::Float32, 64,
            "WebGL.readPixels: Error(GL_INVALID_OPERATION): need Uint8Array for type", false },
        { "one byte short", 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, 4, ElementKind::Uint8, 15,
            "WebGL.readPixels: Error(GL_INVALID_OPERATION): buffer size not enough", false },
        { "4444 into 16 shorts", 4, 4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 4, ElementKind::Uint16, 32, "", false },
        { "4444 into bytes", 4, 4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 4, ElementKind::Uint8, 32,
            "WebGL.readPixels: Error(GL_INVALID_OPERATION): need Uint16Array for type", false },
        { "floats short", 1, 1, GL_RGBA, GL_FLOAT, 4, ElementKind::Float32, 12,
            "WebGL.readPixels: Error(GL_INVALID_OPERATION): buffer size not big enough", false },
        // RGB rows of 3 x 3 bytes are written 16 apart at pack alignment 8.
        { "RGB at alignment 8, short", 3, 2, GL_RGB, GL_UNSIGNED_BYTE, 8, ElementKind::Uint8, 24,
            "WebGL.readPixels: Error(GL_INVALID_OPERATION): buffer size not enough", false },
        { "luminance", 2, 2, GL_LUMINANCE, GL_UNSIGNED_BYTE, 4, ElementKind::Uint8, 16, "", false },
    };
    paintRedOverGreen(child, 8, 8);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The alignment stays set on the context, so it is set again for each row; otherwise the 8
        // of the RGB row would carry over into the luminance row.
        child->pixelStorei(GL_PACK_ALIGNMENT, row.packAlignment);
        // The painted picture has only 0 and 255 in its channels, so a byte that still reads 0xAB
        // was not written.
        Bytes destination(row.bytes, 0xAB);
        child->readPixels(0, 0, row.width, row.height, row.format, row.type, viewOf(destination, row.kind));
        EXPECT_EQ(takeWebGLLine(), row.logged);
        // GL may refuse a packed type it does not read back; a call the
        // engine drops never reaches it.
        const GLenum glError = child->getError();
        // The 4444 read into shorts enters neither branch: it is held only to logging nothing,
        // since GL itself decides its outcome. Its error has been read above all the same, so it
        // cannot show up in the next row.
        if (row.written) {
            // The read starts at the lower left corner, and GL rows 0 to 3 of the 8 are the green
            // half, so row 1 of the result is green.
            EXPECT_EQ(pixelAt(destination, 2, 1, 1), kGreenPixel);
        } else if (!row.logged.empty() || row.format == GL_LUMINANCE) {
            EXPECT_EQ(destination, Bytes(row.bytes, 0xAB));
            // The refusal reads as the error a standard context reports.
            EXPECT_EQ(glError, static_cast<GLenum>(row.logged.empty() ? GL_INVALID_ENUM : GL_INVALID_OPERATION));
        }
    }
}

// This entry point gets a bare pointer, a byte count and an element size instead of a view, so a
// missing destination and a wrong element size are separate refusals here.
TEST_F(WebGLReadBackTest, CheckedReadPixelsWantsADestinationOfTheTypesElementSizeAndSize)
{
    paintRedOverGreen(child, 8, 8);
    struct Row {
        bool hasDestination;
        size_t bytes;
        int32_t elementSize;
        std::string logged;
    };
    // Again one fault per refused row: no pointer, an element size of 5 where unsigned bytes need
    // 1, or 15 bytes where 2 x 2 RGBA needs 16.
    const Row rows[] = {
        { false, 16, 1, "WebGL.readPixels: Error(GL_INVALID_VALUE): no destination ArrayBufferView" },
        { true, 16, 5, "WebGL.readPixels: Error(GL_INVALID_OPERATION): ArrayBufferView was the wrong type for the pixel format" },
        { true, 15, 1, "WebGL.readPixels: Error(GL_INVALID_OPERATION): buffer size not enough" },
        { true, 16, 1, "" },
    };
    for (const Row& row : rows) {
        Bytes destination(row.bytes, 0xAB);
        // Rows 6 and 7 lie in the red upper half, so a read that goes through puts 255 in the
        // first byte. Green would put 0 there, and a refused read leaves 0xAB.
        child->readPixelsChecked(0, 6, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, row.hasDestination ? destination.data() : nullptr,
            destination.size(), row.elementSize);
        EXPECT_EQ(takeWebGLLine(), row.logged);
        EXPECT_EQ(destination[0], row.logged.empty() ? 255 : 0xAB) << row.logged;
    }
}

// Asks a new renderbuffer of `gl` for DEPTH_STENCIL storage, then for RGBA
// (which WebGL never takes), and answers the internal format GL gave it.
GLint storeDepthStencil(WebGLRenderingContext* gl)
{
    // Both storage calls act on the bound renderbuffer, so the binding must stay in place until
    // the function returns.
    ObjectRef<WebGLRenderbuffer> renderbuffer = gl->createRenderbuffer();
    gl->bindRenderbuffer(GL_RENDERBUFFER, renderbuffer.get());
    gl->renderbufferStorage(GL_RENDERBUFFER, kGLDepthStencilOES, 16, 16);
    // The format is read before the RGBA request, so the answer reflects the DEPTH_STENCIL request
    // alone.
    const GLint format = gl->getRenderbufferParameter(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT);
    gl->renderbufferStorage(GL_RENDERBUFFER, GL_RGBA, 16, 16);
    // The refusal reads as a standard context's error, once.
    EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_INVALID_ENUM));
    // Where DEPTH_STENCIL is refused too, two refusals precede the first getError, yet this second
    // one must find nothing: an error of the same kind is held once until it is read.
    EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_NO_ERROR));
    return format;
}

constexpr const char* kInvalidInternalFormat = "WebGL.renderbufferStorage: Error(GL_INVALID_ENUM): invalid internalformat";

// The lines without the log's own prefix.
std::vector<std::string> messagesOf(const std::vector<std::string>& lines)
{
    // Each line must contain "WebGL."; without it find gives npos and substr throws. The fixture
    // also collects lines that match on other words, so pass only lines known to carry the marker.
    std::vector<std::string> messages;
    for (const std::string& line : lines)
        messages.push_back(line.substr(line.find("WebGL.")));
    return messages;
}

// One logged line is expected per context, the one for RGBA; a second would mean that
// DEPTH_STENCIL had been refused as well.
TEST_F(WebGLReadBackTest, DepthStencilStorageBecomesPackedDepthStencil)
{
    for (WebGLRenderingContext* gl : { child, onScreen }) {
        EXPECT_EQ(storeDepthStencil(gl), static_cast<GLint>(kGLDepth24Stencil8OES));
        EXPECT_EQ(messagesOf(takeWebGLLines()), std::vector<std::string> { kInvalidInternalFormat });
    }
}

// Hiding needs a fixture of its own because SetUp reads this list before it starts the runtime and
// makes the screen's GL context. A test body would run too late to affect either `child` or
// `onScreen`.
class WebGLWithoutPackedDepthStencilTest : public WebGLRuntimeTest {
protected:
    std::vector<std::string> hiddenGLExtensions() const override { return { "GL_OES_packed_depth_stencil" }; }
};

TEST_F(WebGLWithoutPackedDepthStencilTest, DepthStencilStorageIsRefused)
{
    for (WebGLRenderingContext* gl : { child, onScreen }) {
        EXPECT_NE(storeDepthStencil(gl), static_cast<GLint>(kGLDepth24Stencil8OES));
        // The same message comes twice, first for DEPTH_STENCIL and then for RGBA.
        EXPECT_EQ(messagesOf(takeWebGLLines()), (std::vector<std::string> { kInvalidInternalFormat, kInvalidInternalFormat }));
    }
}

TEST_F(WebGLReadBackTest, ExtensionsFollowTheGLListAndDropOneVendorPrefix)
{
    // What this GL offers decides the list; Mesa lists ETC1, float textures
    // and derivatives but no PVRTC.
    child->makeCurrent();
    // glGetString answers for the current GL context, so `child` has to be made current first.
    const WebGLExtensionSupport fromGL(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    // The object checks below need ETC1, so the test stops here on a GL that does not list it.
    ASSERT_TRUE(fromGL.hasGLExtension("GL_OES_compressed_ETC1_RGB8_texture"));
    EXPECT_EQ(child->getSupportedExtensions(), fromGL.supportedNames());

    ObjectRef<WebGLExtensionObject> first = child->getExtension("WEBKIT_WEBGL_compressed_texture_etc1");
    ObjectRef<WebGLExtensionObject> second = child->getExtension("WEBGL_compressed_texture_etc1");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get()) << "each call makes a new object";
    EXPECT_EQ(first->kind(), WebGLExtensionKind::kCompressedTextureETC1);
    EXPECT_STREQ(first->webGLName(), "WEBGL_compressed_texture_etc1");
    EXPECT_EQ(takeWebGLLines().size(), 0u);

    // A refused lookup returns no object and logs the name exactly as asked for, vendor prefix
    // included.
    for (const char* name : { "WEBKIT_WEBGL_compressed_texture_pvrtc", "WEBGL_lose_context" }) {
        EXPECT_FALSE(child->getExtension(name));
        const std::vector<std::string> lines = takeWebGLLines();
        // The next line indexes the first entry, so an empty list has to end the test here.
        ASSERT_EQ(lines.size(), 1u) << name;
        EXPECT_NE(lines[0].find(std::string("gl.getExtension(") + name + ") not implemented!"), std::string::npos);
    }

    // A context made while GL hides an extension never offers it.
    gl::setHiddenGLExtensions({ "GL_OES_texture_float" });
    // The hidden list applies to the whole process until it is set again; TearDown empties it, so
    // later tests see the full list.
    WebGLRenderingContext* later = makeContext(4, 4);
    EXPECT_FALSE(later->getExtension("OES_texture_float"));
    const std::vector<std::string> names = later->getSupportedExtensions();
    EXPECT_EQ(std::find(names.begin(), names.end(), "OES_texture_float"), names.end());
    EXPECT_TRUE(child->getExtension("OES_texture_float")) << "the first context's table was built before";
}

// Scripts get extension objects of the kind's class, which none can make.
TEST_F(WebGLReadBackTest, ScriptsGetExtensionObjectsOfTheirClasses)
{
    // join() writes null and undefined as empty text, so the refused WEBGL_lose_context leaves the
    // gap between the two commas after "false".
    EXPECT_EQ(eval("var canvas = ostrel_native.createCanvas(false);"
                   "var gl = ostrel_native.getContext(canvas, 1, 7);"
                   "var etc1 = gl.getExtension('WEBKIT_WEBGL_compressed_texture_etc1');"
                   "[etc1 instanceof ostrel_native.WebGLCompressedTextureETC1, etc1 instanceof ostrel_native.WebGLExtension,"
                   " etc1.getExtensionName(), etc1 === gl.getExtension('WEBGL_compressed_texture_etc1'),"
                   " gl.getExtension('WEBGL_lose_context'), gl.getSupportedExtensions().indexOf('OES_texture_float') >= 0].join()"),
        "true,true,WEBGL_compressed_texture_etc1,false,,true");
    // The value of the try statement is the result of eval: 'made' if the constructor ran, the
    // error's text if it threw.
    EXPECT_EQ(eval("try { new ostrel_native.OES_texture_float(); 'made' } catch (e) { String(e) }"),
        "TypeError: function is not a constructor");
}

// The copies between canvases show the picture upright: a texture made from
// a canvas has the canvas's top row first, as images do, and a WebGL canvas
// drawn into a 2D canvas shows its top half at the top.
TEST_F(WebGLReadBackTest, CanvasCopiesKeepThePictureUpright)
{
    // Every canvas's context, the screen canvas's too, draws in a child GL
    // context of its own.
    for (WebGLRenderingContext* source : { child }) {
        const int width = source->width();
        const int height = source->height();
        paintRedOverGreen(source, width, height);
        // The target has a GL context separate from the source's, so the copy has to cross from
        // one to the other.
        WebGLRenderingContext* target = makeContext(8, 8);
        WebGLTexture* texture = boundTexture(target);
        target->texImage2DCanvas(GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, source->canvas());
        const Bytes copied = pixelsOf(target, texture, width, height);
        ASSERT_EQ(copied.size(), static_cast<size_t>(width * height * 4));
        // The red half was painted into GL's upper rows, which a plain framebuffer read returns
        // last. Finding it in row 0 shows that the copy turned the rows over.
        EXPECT_EQ(pixelAt(copied, width, 4, 0), kRedPixel) << "first row";
        EXPECT_EQ(pixelAt(copied, width, 4, height - 1), kGreenPixel) << "last row";

        // A sub-copy into a larger texture lands at its offset, upright.
        const int side = std::max(width, height) + 8;
        Bytes blank(static_cast<size_t>(side * side * 4), 0);
        target->texImage2DPixels(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, viewOf(blank));
        target->texSubImage2DCanvas(GL_TEXTURE_2D, 0, 4, 2, GL_RGBA, GL_UNSIGNED_BYTE, source->canvas());
        const Bytes placed = pixelsOf(target, texture, side, side);
        EXPECT_EQ(pixelAt(placed, side, 5, 2), kRedPixel);
        EXPECT_EQ(pixelAt(placed, side, 5, 2 + height - 1), kGreenPixel);
        EXPECT_EQ(pixelAt(placed, side, 5, 2 + height), (Bytes { 0, 0, 0, 0 }));

        HTMLCanvasElement* canvas2d = makeCanvas(width, height);
        auto* context2d = static_cast<CanvasRenderingContext2D*>(contextOf(canvas2d, 0));
        context2d->drawCanvasRect(source->canvas(), 0, 0, static_cast<float>(width), static_cast<float>(height), 0, 0,
            static_cast<float>(width), static_cast<float>(height));
        Bytes drawn(static_cast<size_t>(width * height * 4));
        ASSERT_TRUE(context2d->getImageData(0, 0, width, height, drawn.data(), drawn.size()));
        EXPECT_EQ(pixelAt(drawn, width, 4, 1), kRedPixel) << "2D top";
        EXPECT_EQ(pixelAt(drawn, width, 4, height - 2), kGreenPixel) << "2D bottom";
    }
    EXPECT_EQ(takeWebGLLines().size(), 0u);
}

// A WebGL canvas drawn into a 2D canvas again and again is copied once while
// its picture stays; whatever changes its picture (a clear or draw into it,
// a resize) shows at the next draw, and drawing into a framebuffer of the
// page's own changes nothing.
TEST_F(WebGLReadBackTest, TwoDimensionalCanvasShowsAWebGLCanvasAsItIsNow)
{
    paintRedOverGreen(child, 8, 8);
    HTMLCanvasElement* canvas2d = makeCanvas(8, 8);
    auto* context2d = static_cast<CanvasRenderingContext2D*>(contextOf(canvas2d, 0));
    // The size is read at each call, so after a resize the whole new canvas is stretched over the
    // 8 x 8 target. The clear matters because a transparent canvas drawn on top would leave the
    // earlier picture showing.
    auto centrePixel = [&] {
        const auto width = static_cast<float>(child->width());
        const auto height = static_cast<float>(child->height());
        context2d->clearRect(0, 0, 8, 8);
        context2d->drawCanvasRect(child->canvas(), 0, 0, width, height, 0, 0, 8, 8);
        Bytes drawn(8 * 8 * 4);
        EXPECT_TRUE(context2d->getImageData(0, 0, 8, 8, drawn.data(), drawn.size()));
        return pixelAt(drawn, 8, 4, 1);
    };
    EXPECT_EQ(centrePixel(), kRedPixel);
    // Holding a reference keeps this texture alive, so a fresh copy cannot reuse its address and
    // the pointer comparisons below stay meaningful.
    const ObjectRef<WebGLTexture> copy = child->textureObject();
    EXPECT_EQ(child->textureObject().get(), copy.get()) << "the same picture is not copied again";

    ObjectRef<WebGLFramebuffer> framebuffer = child->createFramebuffer();
    child->bindFramebuffer(GL_FRAMEBUFFER, framebuffer.get());
    WebGLTexture* attached = boundTexture(child);
    // Null data allocates the level without filling it; the framebuffer needs that storage to be
    // complete before it can be cleared.
    child->texImage2DRaw(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    child->framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, attached, 0);
    child->clearColor(0, 0, 1, 1);
    child->clear(GL_COLOR_BUFFER_BIT);
    child->bindFramebuffer(GL_FRAMEBUFFER, nullptr);
    EXPECT_EQ(child->textureObject().get(), copy.get()) << "a framebuffer of the page's is not the picture";

    // The clear colour is still the blue set while the page's framebuffer was bound, but with that
    // unbound the clear now reaches the canvas's own picture.
    child->clear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(centrePixel(), (Bytes { 0, 0, 255, 255 })) << "after a clear";
    paintRedOverGreen(child, 8, 8);
    EXPECT_EQ(centrePixel(), kRedPixel) << "after a draw";
    child->canvas()->setWidth(4);
    child->canvas()->setHeight(4);
    EXPECT_EQ(centrePixel(), (Bytes { 0, 0, 0, 0 })) << "new storage holds no picture";
    EXPECT_EQ(takeWebGLLines().size(), 0u);
}

TEST_F(WebGLReadBackTest, TwoDimensionalCanvasUploadsUpright)
{
    HTMLCanvasElement* canvas2d = makeCanvas(8, 8);
    auto* context2d = static_cast<CanvasRenderingContext2D*>(contextOf(canvas2d, 0));
    // Colours are packed as 0xRRGGBBAA, so this is opaque green. The red rectangle then covers
    // rows 0 to 3, the top half in 2D coordinates.
    context2d->setFillColor(0x00FF00FF);
    context2d->fillRect(0, 0, 8, 8);
    context2d->setFillColor(0xFF0000FF);
    context2d->fillRect(0, 0, 8, 4);
    WebGLTexture* texture = boundTexture(child);
    child->texImage2DCanvas(GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, canvas2d);
    const Bytes copied = pixelsOf(child, texture, 8, 8);
    ASSERT_EQ(copied.size(), 8u * 8 * 4);
    EXPECT_EQ(pixelAt(copied, 8, 4, 0), kRedPixel) << "first row";
    EXPECT_EQ(pixelAt(copied, 8, 4, 7), kGreenPixel) << "last row";

    // Without a context the canvas only sizes the level; without a canvas it
    // is one texel.
    HTMLCanvasElement* empty = makeCanvas(3, 0);
    child->texImage2DCanvas(GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, empty);
    // The canvas has a height of 0, and the read asks for a single row: 3 * 1 * 4 = 12 bytes.
    EXPECT_EQ(pixelsOf(child, texture, 3, 1).size(), 12u);
    EXPECT_EQ(child->getError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(WebGLReadBackTest, DataUrlDecodesToThePictureUpright)
{
    for (WebGLRenderingContext* source : { child, onScreen }) {
        SCOPED_TRACE(source == child ? "child GL context" : "screen GL context");
        const int width = source->width();
        const int height = source->height();
        paintRedOverGreen(source, width, height);
        // An alignment other than the default 4 stands for a setting made by the page; encoding
        // the picture must leave it as it was, which the last check reads from the state cache.
        source->pixelStorei(GL_PACK_ALIGNMENT, 8);
        const std::string url = source->toDataURL();
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // URL begins with the prefix.
        ASSERT_EQ(url.rfind(kPngDataUrlPrefix, 0), 0u);
        const Bytes png = base64Decode(extractDataUrlPayload(url));
        const std::optional<gl::RgbaImage> image = gl::decodePng(png.data(), png.size());
        ASSERT_TRUE(image.has_value());
        // The size checks stop the test before pixelAt indexes an image smaller than expected.
        ASSERT_EQ(image->width, width);
        ASSERT_EQ(image->height, height);
        EXPECT_EQ(pixelAt(image->pixels, width, 1, 0), kRedPixel) << "top";
        EXPECT_EQ(pixelAt(image->pixels, width, 1, height - 1), kGreenPixel) << "bottom";
        EXPECT_EQ(source->glContext()->stateCache().packAlignment, 8);
    }
}

} // namespace
} // namespace ostrel::test
