#include "engine/runtime/Canvas2DTestSupport.h"

#include "engine/base/RuntimeOptions.h"
#include "engine/storage/FileSystem.h"

#include <algorithm>

namespace ostrel::test {
namespace {

// Image data with rectangles and arrays that a hostile page may hand over:
// sides at the ends of the 32-bit range, byte counts past what may be
// allocated, and arrays that change under the call.
class Canvas2DImageDataBoundsTest : public Canvas2DTest {
protected:
    void SetUp() override
    {
        Canvas2DTest::SetUp();
        // Red everywhere, so a pixel read from outside the canvas shows
        // whether it came back transparent.
        eval("ctx.nativeSetFillStyle(0xFF0000FF); ctx.fillRect(0, 0, 64, 48);");
    }
    void TearDown() override
    {
        clearOptions();
        Canvas2DTest::TearDown();
    }
};

TEST_F(Canvas2DImageDataBoundsTest, RectanglesPastTheCanvasReadTransparentPixelsThere)
{
    struct Row {
        const char* rectangle;
        const char* pixels;
    };
    const Row rows[] = {
        { "2147483647, 2147483647, 1, 1", "0,0,0,0" },
        { "2147483647, 0, 2, 1", "0,0,0,0|0,0,0,0" },
        { "-2147483648, -2147483648, 1, 1", "0,0,0,0" },
        { "2147483646, 2147483646, 2, 2", "0,0,0,0|0,0,0,0|0,0,0,0|0,0,0,0" },
        { "63, 47, 2, 1", "255,0,0,255|0,0,0,0" },
        { "-1, 0, 2, 1", "0,0,0,0|255,0,0,255" },
        { "0, -1, 1, 2", "0,0,0,0|255,0,0,255" },
        { "-2147483648, 0, 2147483647, 0", "" },
        { "4294967297, 0, 1, 1", "255,0,0,255" }, // wraps round to 1, as script integers do
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rectangle);
        // The array is pre-filled, so bytes that the read left alone show.
        const std::string script = std::string("var r = [") + row.rectangle + "];"
            "var out = new Uint8Array(r[2] * r[3] * 4).fill(7);"
            "ctx.nativeGetImageData(r[0], r[1], r[2], r[3], out);"
            "var pixels = []; for (var i = 0; i < out.length; i += 4)"
            "  pixels.push(Array.prototype.join.call(out.subarray(i, i + 4), ','));"
            "pixels.join('|')";
        EXPECT_EQ(eval(script), row.pixels);
    }
}

TEST_F(Canvas2DImageDataBoundsTest, TempFilesWhosePicturePassesTheImageDataLimitAreRefusedByName)
{
    FileSystem::initRoots();
    ASSERT_TRUE(FileSystem::hasRoots());
    EXPECT_NE(eval("ctx.toTempFilePathSync(0, 0, 4, 4, 4, 4, false, 0)"), "");
    setOption(CanvasRenderingContext2D::kMaxImageDataBytesOption, "63");
    EXPECT_EQ(eval("ctx.toTempFilePathSync(0, 0, 4, 4, 4, 4, false, 0)"), "");
    EXPECT_NE(eval("ctx.toTempFilePathSync(0, 0, 3, 5, 3, 5, false, 0)"), "") << "60 bytes pass";
    EXPECT_EQ(eval("ctx.toTempFilePathSync(0, 0, 3, 5, 5, 4, true, 0)"), "") << "so does the scaled picture";
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("4 x 4 pixels need more bytes than canvas.maxImageDataBytes allows (63)") != std::string::npos;
    })) << ::testing::PrintToString(lines);
}

// A number argument's valueOf runs script in the middle of the call. When it
// detaches or shrinks the array whose bytes the call uses, the call sees the
// array as it is afterwards: nothing is read from or written to the memory
// that the array no longer owns.
TEST_F(Canvas2DImageDataBoundsTest, ArraysDetachedOrShrunkByALaterArgumentAreSeenAsTheyAreAfterwards)
{
    EXPECT_EQ(eval("var buffer = new ArrayBuffer(16); var out = new Uint8Array(buffer); var moved;"
                   "ctx.nativeGetImageData(0, 0, 2, { valueOf: function () { moved = buffer.transfer(); return 2; } }, out);"
                   "[out.length, Array.prototype.join.call(new Uint8Array(moved))].join('|')"),
        "0|0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(eval("var buffer = new ArrayBuffer(16, { maxByteLength: 16 }); var out = new Uint8Array(buffer);"
                   "ctx.nativeGetImageData(0, 0, 2, { valueOf: function () { buffer.resize(8); return 2; } }, out);"
                   "buffer.resize(16); Array.prototype.join.call(out)"),
        "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");

    // Blue pixels that move away before they are read are not put.
    eval("ctx.clearRect(0, 0, 64, 48);"
         "var blue = new Uint8Array(16); for (var i = 0; i < 16; i += 4) blue.set([0, 0, 255, 255], i);"
         "var kept = blue.buffer;"
         "ctx.nativePutImageData(blue, 2, 2, 0, 0, 0, 0, 2, { valueOf: function () { kept = kept.transfer(); return 2; } });");
    EXPECT_EQ(eval("px(0, 0) + '|' + new Uint8Array(kept)[2]"), "0,0,0,0|255");
    eval("var blue = new Uint8Array(new ArrayBuffer(16, { maxByteLength: 16 }));"
         "for (var i = 0; i < 16; i += 4) blue.set([0, 0, 255, 255], i);"
         "ctx.nativePutImageData(blue, 2, 2, 0, 0, 0, 0, 2, { valueOf: function () { blue.buffer.resize(4); return 2; } });");
    EXPECT_EQ(eval("px(0, 0)"), "0,0,0,0");

    // A gradient description shrunk by the paint's kind is not read past its
    // end: the fill keeps its earlier colour.
    eval("ctx.nativeSetFillStyle(0x00FF00FF);"
         "var words = gradient([0, 0, 64, 0], [[0, 0x0000FFFF], [1, 0x0000FFFF]]);"
         "var description = new ArrayBuffer(words.byteLength, { maxByteLength: words.byteLength });"
         "new Uint8Array(description).set(new Uint8Array(words));"
         "ctx.nativeSetFillStyle({ valueOf: function () { description.resize(0); return 0; } }, description);"
         "ctx.fillRect(0, 0, 64, 48);");
    EXPECT_EQ(eval("px(10, 10)"), "0,255,0,255");
}

TEST_F(Canvas2DImageDataBoundsTest, DataUrlsOfArraysDetachedByALaterArgumentHoldNoPicture)
{
    const std::string bare = eval("ostrel_native.toDataUrl(new Uint8Array(0), 1, 1)");
    EXPECT_EQ(eval("var pixels = new Uint8Array(64).fill(255);"
                   "ostrel_native.toDataUrl(pixels, 4, { valueOf: function () { pixels.buffer.transfer(0); return 4; } })"),
        bare);
    EXPECT_NE(eval("ostrel_native.toDataUrl(new Uint8Array(64).fill(255), 4, 4)"), bare);
}

} // namespace
} // namespace ostrel::test
