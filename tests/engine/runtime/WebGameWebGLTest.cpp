/*
 * Checks the script side of WebGL by running JavaScript on a fake context and comparing what it
 * returns, records and logs. The fake is in place before the adapters are installed, so they wrap
 * recorders instead of a GPU. Constants and attributes come back as joined text, while uploads
 * pass through an adapter to a recorder, whose text `takeCalls` hands over and empties. Script
 * variables outlive one `eval`, so later steps build on earlier ones.
 */
#include "engine/runtime/WebGameTestSupport.h"

namespace ostrel::testing {
namespace {

// A stand-in for the native WebGL context class whose texture uploads and
// attribute word are recorded, beside an extension class, before the
// environment script installs its adapters.
class WebGameWebGLTest : public WebGameTest {
protected:
    std::string adjustments() const override
    {
        // `gl` exists before the adapters do and picks them up through the prototype it shares
        // with its class.
        return R"JS(
function FakeWebGL() {}
FakeWebGL.prototype.texImage2D = recorder('texImage2D');
FakeWebGL.prototype.texSubImage2D = recorder('texSubImage2D');
FakeWebGL.prototype.texImage2D_canvas = recorder('texImage2D_canvas');
FakeWebGL.prototype.texSubImage2D_canvas = recorder('texSubImage2D_canvas');
FakeWebGL.prototype.getContextAttributes = function () { return this.bits; };
ostrel_native.WebGLRenderingContext = FakeWebGL;
function FakeExtension() {}
function FakePvrtc() {}
FakePvrtc.prototype = Object.create(FakeExtension.prototype);
ostrel_native.WebGLExtension = FakeExtension;
ostrel_native.WebGLCompressedTexturePVRTC = FakePvrtc;
ostrel_native.Image = function () { this.imageId = 3; };
var gl = new FakeWebGL();
gl.canvas = Object.create(FakeCanvas.prototype);
gl.canvas.width = 40;
gl.canvas.height = 30;
)JS";
    }
};

TEST_F(WebGameWebGLTest, ConstantsUnitsAndClassesAreInstalled)
{
    // Texture units count up from TEXTURE0, so TEXTURE31 is 33984 + 31 = 34015.
    EXPECT_EQ(eval("[gl.RGBA, gl.TEXTURE_2D, gl.UNSIGNED_SHORT_4_4_4_4, gl.UNPACK_FLIP_Y_WEBGL, gl.TEXTURE0,"
                   " gl.TEXTURE31, gl.FRAMEBUFFER_COMPLETE, gl.DEPTH_STENCIL, gl.NONE].join()"),
        "6408,3553,32819,37440,33984,34015,36053,34041,0");
    // The PVRTC constant is read from an instance, so it must be reachable through the prototype
    // chain of the class.
    EXPECT_EQ(eval("[WebGLRenderingContext === ostrel_native.WebGLRenderingContext, typeof WebGLExtension,"
                   " new FakePvrtc().COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, typeof WebGLBuffer].join()"),
        "true,function,35843,undefined");
    EXPECT_EQ(eval("[gl.drawingBufferWidth, gl.drawingBufferHeight].join()"), "40,30");
}

TEST_F(WebGameWebGLTest, AttributesObjectReadsTheDepthAndStencilBits)
{
    // The native call returns a number, which the adapter turns into an object. 7 (binary 0111)
    // gives depth without stencil, 8 (binary 1000) stencil without depth. Comparing JSON text also
    // pins the order of the keys.
    EXPECT_EQ(eval("gl.bits = 7; JSON.stringify(gl.getContextAttributes())"),
        "{\"alpha\":true,\"antialias\":true,\"depth\":true,\"failIfMajorPerformanceCaveat\":false,"
        "\"powerPreference\":\"default\",\"premultipliedAlpha\":true,\"preserveDrawingBuffer\":false,"
        "\"stencil\":false,\"desynchronized\":false}");
    EXPECT_EQ(eval("gl.bits = 8; var a = gl.getContextAttributes(); [a.depth, a.stencil].join()"), "false,true");
}

// The short forms go by their source: a canvas to the canvas copy, an image
// to its native image, image data through the typed-array form with its own
// size; the long forms pass through and other counts only log.
TEST_F(WebGameWebGLTest, ShortUploadFormsDispatchBySource)
{
    struct Row {
        const char* call;
        const char* recorded;
    };
    // Image data of 2 by 1 pixels holds 2 * 1 * 4 = 8 bytes. The 6-argument texImage2D grows to 9
    // arguments by taking in 2, 1 and border 0 after the internal format; the 7-argument
    // texSubImage2D takes in 2, 1 after its offsets 1, 2.
    const Row rows[] = {
        { "gl.texImage2D(3553, 0, 6408, 6408, 5121, canvas)", "texImage2D_canvas(3553, 0, 6408, 6408, 5121, [object Object])" },
        { "gl.texSubImage2D(3553, 0, 1, 2, 6408, 5121, canvas)",
            "texSubImage2D_canvas(3553, 0, 1, 2, 6408, 5121, [object Object])" },
        { "gl.texImage2D(3553, 0, 6408, 6408, 5121, image)", "texImage2D(3553, 0, 6408, 6408, 5121, native image 3)" },
        { "gl.texSubImage2D(3553, 0, 1, 2, 6408, 5121, image)",
            "texSubImage2D(3553, 0, 1, 2, 6408, 5121, native image 3)" },
        { "gl.texImage2D(3553, 0, 6408, 6408, 5121, imageData)",
            "texImage2D(3553, 0, 6408, 2, 1, 0, 6408, 5121, 1,2,3,4,5,6,7,8)" },
        { "gl.texSubImage2D(3553, 0, 1, 2, 6408, 5121, imageData)",
            "texSubImage2D(3553, 0, 1, 2, 2, 1, 6408, 5121, 1,2,3,4,5,6,7,8)" },
        { "gl.texImage2D(3553, 0, 6408, 1, 1, 0, 6408, 5121, null)", "texImage2D(3553, 0, 6408, 1, 1, 0, 6408, 5121, null)" },
    };
    ASSERT_EQ(eval("var canvas = Object.create(FakeCanvas.prototype);"
                   "var image = new Image(); image.nativeImage.toString = function () { return 'native image 3'; };"
                   "var imageData = new ImageData(2, 1); imageData.data.set([1, 2, 3, 4, 5, 6, 7, 8]); 'ready'"),
        "ready");
    takeCalls();
    for (const Row& row : rows) {
        eval(row.call);
        EXPECT_EQ(takeCalls(), row.recorded) << row.call;
    }
    // 5 and 3 arguments fit no form, so nothing reaches the native side and the log names the
    // method and the count.
    eval("gl.texImage2D(3553, 0, 6408, 6408, 5121); gl.texSubImage2D(3553, 0, 6408)");
    EXPECT_EQ(takeCalls(), "");
    EXPECT_TRUE(log.contains("texImage2D numargs = 5"));
    EXPECT_TRUE(log.contains("texSubImage2D numargs = 3"));
}

} // namespace
} // namespace ostrel::testing
