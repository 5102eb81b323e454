/*
 * Checks the arithmetic and the rules behind moving pixels between script memory and GL: sizes of
 * uploads, copies that premultiply or flip rows, accepted formats, and the tests made before a
 * read-back. The functions take plain numbers and pointers and return values, so the tests need no
 * GL context. One layout rule runs through the file: rows start a whole aligned stride apart, but
 * the last row ends with its last pixel. Upload sizes come from uploadBytesPerPixel feeding
 * pixelRectByteCount, and the read-back checks turn sizes by the same rule into a verdict.
 */
#include "engine/render/webgl/WebGLPixelTransfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

TEST(WebGLPixelTransferTest, UploadByteCountsFollowTheAlignedStrideWithoutPaddingTheLastRow)
{
    struct Row {
        GLenum format;
        GLenum type;
        int32_t width;
        int32_t height;
        int32_t alignment;
        uint64_t expected;
    };
    // The expected value is stride × (height - 1) plus one unpadded row. At alignment 8 an RGB row
    // of 9 bytes gets a stride of 16, so three rows take 16 + 16 + 9 = 41 bytes. With 4-4-4-4
    // pixels, a row of 3 × 2 = 6 bytes gets a stride of 8, so two rows take 14.
    const Row rows[] = {
        // RGBA rows are always aligned: 3 × 2 needs 24 bytes.
        { GL_RGBA, GL_UNSIGNED_BYTE, 3, 2, 4, 24 },
        // RGB rows of 9 bytes pad to 12; the last row is not padded.
        { GL_RGB, GL_UNSIGNED_BYTE, 3, 2, 4, 21 },
        { GL_RGB, GL_UNSIGNED_BYTE, 3, 2, 1, 18 },
        { GL_RGB, GL_UNSIGNED_BYTE, 3, 3, 8, 16 + 16 + 9 },
        { GL_ALPHA, GL_UNSIGNED_BYTE, 5, 2, 2, 6 + 5 },
        { GL_LUMINANCE_ALPHA, GL_FLOAT, 1, 2, 4, 8 + 8 },
        // Packed 16-bit types take 2 bytes whatever the format.
        { GL_RGB, GL_UNSIGNED_SHORT_4_4_4_4, 3, 2, 4, 8 + 6 },
        { GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2, 2, 4, 8 },
        // An alignment GL does not take counts as 1.
        { GL_RGB, GL_UNSIGNED_BYTE, 3, 2, 3, 18 },
        // Nothing is read for an empty or negative side.
        { GL_RGBA, GL_UNSIGNED_BYTE, 0, 5, 4, 0 },
        { GL_RGBA, GL_UNSIGNED_BYTE, 5, -1, 4, 0 },
        // Sizes past 32 bits do not wrap.
        { GL_RGBA, GL_FLOAT, 65536, 65536, 4, 65536ull * 65536ull * 16ull },
    };
    for (const Row& row : rows) {
        const int32_t bytesPerPixel = uploadBytesPerPixel(row.format, row.type);
        // 0 is the answer for a refused pair, so a row that got here by mistake would otherwise
        // compare sizes worked out from 0 bytes per pixel. ASSERT ends the test before the cast to
        // unsigned.
        ASSERT_GT(bytesPerPixel, 0);
        EXPECT_EQ(pixelRectByteCount(row.width, row.height, static_cast<uint32_t>(bytesPerPixel), row.alignment),
            row.expected)
            << std::hex << row.format << "/" << row.type << std::dec << " " << row.width << "x" << row.height
            << " align " << row.alignment;
    }
}

// A refused pair gives 0 bytes per pixel, which callers have to tell apart from a size. The
// luminance case is the contrast: one float channel is accepted and takes 4 bytes.
TEST(WebGLPixelTransferTest, UploadsRefuseFormatsAndTypesOutsideTheTables)
{
    // Half floats are refused for uploads here, while the read-back tables further down accept the
    // same type with a Uint16 destination.
    EXPECT_EQ(uploadBytesPerPixel(GL_RGBA, kGLHalfFloatOES), 0);
    EXPECT_EQ(uploadBytesPerPixel(GL_RGBA, GL_UNSIGNED_SHORT), 0);
    EXPECT_EQ(uploadBytesPerPixel(GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE), 0);
    EXPECT_EQ(uploadBytesPerPixel(GL_LUMINANCE, GL_FLOAT), 4);
}

TEST(WebGLPixelTransferTest, PremultipliedCopyScalesByAlphaPlusOneOver256AndSkipsThePadding)
{
    // Two rows of one pixel with a stride of 8; the view ends right after the
    // last pixel, so reading the padded size would run past it.
    const std::vector<uint8_t> view = { 200, 100, 50, 127, 0xEE, 0xEE, 0xEE, 0xEE, 255, 255, 255, 0 };
    // Each colour becomes c × (alpha + 1) / 256. With alpha 127 the factor is 128 / 256, so 200,
    // 100, 50 become 100, 50, 25. With alpha 0 it is 1 / 256, and 255 rounds down to 0.
    const std::vector<uint8_t> copy = premultipliedCopy(view.data(), 1, 2, 8);
    // The copy has full rows, 2 × 8 = 16 bytes, although the view holds only 12. The second pixel
    // therefore starts at byte 8 of both.
    ASSERT_EQ(copy.size(), 16u);
    EXPECT_EQ(std::vector<uint8_t>(copy.begin(), copy.begin() + 4), (std::vector<uint8_t> { 100, 50, 25, 127 }));
    EXPECT_EQ(std::vector<uint8_t>(copy.begin() + 8, copy.begin() + 12), (std::vector<uint8_t> { 0, 0, 0, 0 }));

    // Opaque pixels keep their colours.
    const uint8_t opaque[] = { 1, 128, 255, 255 };
    // With alpha 255 the factor is 256 / 256, so no colour loses a step. Scaling by alpha / 256
    // instead would turn 255 into 254.
    EXPECT_EQ(premultipliedCopy(opaque, 1, 1, 4), (std::vector<uint8_t> { 1, 128, 255, 255 }));
}

TEST(WebGLPixelTransferTest, FlippedCopyPutsTheLastRowFirstAtTheSameStride)
{
    // Three RGB rows of 2 pixels (6 bytes) at a stride of 8; the view holds
    // 8 + 8 + 6 bytes, as GL reads it.
    const std::vector<uint8_t> view = {
        1, 1, 1, 1, 1, 1, 9, 9, //
        2, 2, 2, 2, 2, 2, 9, 9, //
        3, 3, 3, 3, 3, 3, //
    };
    // The arguments are the bytes used in a row, the number of rows and the stride. The result has
    // 3 × 8 = 24 bytes, two more than the view, because the row that was first and padded is now
    // last and the copy pads it too.
    const std::vector<uint8_t> copy = flippedCopy(view.data(), 6, 3, 8);
    // The padding is expected as 0 rather than the 9s of the view: only the 6 pixel bytes of a row
    // are carried over, so the copy never needs padding that the view lacks after its last row.
    const std::vector<uint8_t> expected = {
        3, 3, 3, 3, 3, 3, 0, 0, //
        2, 2, 2, 2, 2, 2, 0, 0, //
        1, 1, 1, 1, 1, 1, 0, 0, //
    };
    EXPECT_EQ(copy, expected);
}

TEST(WebGLPixelTransferTest, ImageUploadTypesMatchTheirFormats)
{
    struct Row {
        GLenum format;
        GLenum type;
        bool matches;
    };
    // The packed types each go with one format: 5-6-5 has no alpha bits and needs RGB, while
    // 4-4-4-4 and 5-5-5-1 have them and need RGBA. This is stricter than uploadBytesPerPixel,
    // which gives a size for RGB with 4-4-4-4 and for RGBA with floats.
    const Row rows[] = {
        { GL_RGB, GL_UNSIGNED_BYTE, true },
        { GL_LUMINANCE, GL_UNSIGNED_BYTE, true },
        { GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true },
        { GL_RGBA, GL_UNSIGNED_SHORT_5_6_5, false },
        { GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, true },
        { GL_RGB, GL_UNSIGNED_SHORT_4_4_4_4, false },
        { GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, true },
        { GL_RGBA, GL_FLOAT, false },
    };
    for (const Row& row : rows)
        EXPECT_EQ(imageUploadTypeMatchesFormat(row.format, row.type), row.matches) << std::hex << row.format << "/" << row.type;
}

TEST(WebGLPixelTransferTest, RenderbufferFormatsPassOrBecomePackedDepthStencil)
{
    // A braced list in a range-for needs elements of one type, hence the casts on the GL macros.
    for (GLenum format : { GLenum(GL_RGBA4), GLenum(GL_RGB5_A1), GLenum(GL_RGB565), GLenum(GL_DEPTH_COMPONENT16),
             kGLDepthComponent24OES, GLenum(GL_STENCIL_INDEX8) }) {
        EXPECT_EQ(renderbufferStorageFormat(format, false), format) << std::hex << format;
    }
    // The flag decides whether the combined depth-stencil format can be had. Without it the answer
    // is 0, the same as for a format that is not accepted at all, such as the unsized GL_RGBA.
    EXPECT_EQ(renderbufferStorageFormat(kGLDepthStencilOES, true), kGLDepth24Stencil8OES);
    EXPECT_EQ(renderbufferStorageFormat(kGLDepthStencilOES, false), 0u);
    EXPECT_EQ(renderbufferStorageFormat(GL_RGBA, true), 0u);
}

// Folds a check into one string, so that a table row compares verdict, error code and message
// together. Code and message are read only when the verdict is neither Pass nor Skip.
std::string describe(const PixelCheck& check)
{
    if (check.verdict == PixelCheck::Verdict::Pass)
        return "pass";
    if (check.verdict == PixelCheck::Verdict::Skip)
        return "skip";
    return std::string(webGLErrorName(check.code)) + ": " + check.message;
}

TEST(WebGLPixelTransferTest, ReadPixelsChecksTheDestinationKindAndTheAlignedSize)
{
    using Kind = PixelDestinationKind;
    struct Row {
        GLenum format;
        GLenum type;
        int32_t width;
        int32_t height;
        int32_t alignment;
        Kind kind;
        uint64_t byteLength;
        std::string expected;
    };
    // Rows that test the kind bring enough bytes, so only the kind can fail: 64 bytes of Float32
    // for a 16-byte read still give the kind error. The size messages differ by type, "not enough"
    // for bytes and "not big enough" for the others. The 65536 × 65536 row needs 2^34 bytes, which
    // would wrap to 0 in 32 bits and let the 64-byte view pass.
    const Row rows[] = {
        { GL_RGBA, GL_UNSIGNED_BYTE, 2, 2, 4, Kind::Uint8, 16, "pass" },
        { GL_RGBA, GL_UNSIGNED_BYTE, 2, 2, 4, Kind::Float32, 64, "GL_INVALID_OPERATION: need Uint8Array for type" },
        { GL_RGBA, GL_UNSIGNED_BYTE, 2, 2, 4, Kind::Uint8, 15, "GL_INVALID_OPERATION: buffer size not enough" },
        { GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 4, 4, 4, Kind::Uint16, 32, "pass" },
        { GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 4, 4, 4, Kind::Uint16, 31,
            "GL_INVALID_OPERATION: buffer size not big enough" },
        { GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 1, 1, 4, Kind::Uint8, 2, "GL_INVALID_OPERATION: need Uint16Array for type" },
        { GL_RGBA, GL_FLOAT, 1, 2, 4, Kind::Float32, 32, "pass" },
        { GL_RGBA, GL_FLOAT, 1, 2, 4, Kind::Uint8, 32, "GL_INVALID_OPERATION: need Float32Array for type" },
        { GL_RGBA, GL_FLOAT, 1, 2, 4, Kind::Float32, 28, "GL_INVALID_OPERATION: buffer size not big enough" },
        { GL_RGB, kGLHalfFloatOES, 1, 1, 4, Kind::Uint16, 6, "pass" },
        { GL_RGB, kGLHalfFloatOES, 1, 1, 4, Kind::Uint16, 4, "GL_INVALID_OPERATION: buffer size not big enough" },
        // RGB rows of 3 × 3 bytes are written 12 apart at pack alignment 4:
        // the 27 bytes of the unpadded count are not enough.
        { GL_RGB, GL_UNSIGNED_BYTE, 3, 3, 4, Kind::Uint8, 27, "GL_INVALID_OPERATION: buffer size not enough" },
        { GL_RGB, GL_UNSIGNED_BYTE, 3, 3, 4, Kind::Uint8, 33, "pass" },
        { GL_RGB, GL_UNSIGNED_BYTE, 3, 3, 1, Kind::Uint8, 27, "pass" },
        // A rectangle of 2^32 pixels needs more than any view holds.
        { GL_RGBA, GL_UNSIGNED_BYTE, 65536, 65536, 4, Kind::Uint8, 64, "GL_INVALID_OPERATION: buffer size not enough" },
        // Formats and types the read-back does not take drop the call.
        { GL_LUMINANCE, GL_UNSIGNED_BYTE, 1, 1, 4, Kind::Uint8, 4, "skip" },
        { GL_RGBA, GL_UNSIGNED_INT, 1, 1, 4, Kind::Uint8, 4, "skip" },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(describe(checkReadPixels(row.format, row.type, row.width, row.height, row.alignment, row.kind,
                      row.byteLength)),
            row.expected)
            << std::hex << row.format << "/" << row.type << std::dec << " " << row.width << "x" << row.height
            << " length " << row.byteLength;
    }
}

// This variant knows the destination by its element size instead of its kind and has one size
// message for all types. A missing destination is reported as GL_INVALID_VALUE, although its
// length of 0 would fail the size test too.
TEST(WebGLPixelTransferTest, CheckedReadPixelsWantsADestinationOfTheTypesElementSizeAndSize)
{
    struct Row {
        GLenum type;
        bool hasDestination;
        int32_t elementSize;
        uint64_t byteLength;
        std::string expected;
    };
    // For 2 × 2 RGBA pixels the needed sizes are 16 bytes for bytes, 32 for half floats, 64 for
    // floats and 8 for the packed type. The element size has to match exactly: 5 is refused for
    // floats even with 64 bytes at hand.
    const Row rows[] = {
        { GL_UNSIGNED_BYTE, false, 1, 0, "GL_INVALID_VALUE: no destination ArrayBufferView" },
        { GL_UNSIGNED_BYTE, true, 1, 16, "pass" },
        { GL_UNSIGNED_BYTE, true, 2, 16, "GL_INVALID_OPERATION: ArrayBufferView was the wrong type for the pixel format" },
        { GL_FLOAT, true, 4, 64, "pass" },
        { GL_FLOAT, true, 5, 64, "GL_INVALID_OPERATION: ArrayBufferView was the wrong type for the pixel format" },
        { kGLHalfFloatOES, true, 2, 32, "pass" },
        { GL_UNSIGNED_SHORT_5_6_5, true, 2, 8, "pass" },
        { GL_UNSIGNED_SHORT_5_6_5, true, 1, 8, "GL_INVALID_OPERATION: ArrayBufferView was the wrong type for the pixel format" },
        // 2 × 2 RGBA pixels need 16 bytes.
        { GL_UNSIGNED_BYTE, true, 1, 15, "GL_INVALID_OPERATION: buffer size not enough" },
        { GL_FLOAT, true, 4, 60, "GL_INVALID_OPERATION: buffer size not enough" },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(describe(checkReadPixelsChecked(GL_RGBA, row.type, 2, 2, 4, row.hasDestination, row.elementSize,
                      row.byteLength)),
            row.expected)
            << std::hex << row.type << std::dec << " element " << row.elementSize << " length " << row.byteLength;
    }
}

} // namespace
} // namespace ostrel
