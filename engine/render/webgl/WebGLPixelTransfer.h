#pragma once

#include "engine/render/webgl/WebGLError.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

// Pure helpers of WebGL's pixel transfers: which formats and types an upload
// or a read-back takes, how many bytes GL reads from or writes to a client
// buffer for a rectangle, and the premultiplied and flipped copies of an
// upload. None of them calls GL. Any thread.

namespace ostrel {

// GL enums of extensions that the GLES2 header does not name.
inline constexpr GLenum kGLHalfFloatOES = 0x8D61;
inline constexpr GLenum kGLDepthStencilOES = 0x84F9;
inline constexpr GLenum kGLDepth24Stencil8OES = 0x88F0;
inline constexpr GLenum kGLDepthComponent24OES = 0x81A6;

// Bytes per pixel of a typed-array upload: the component count for
// UNSIGNED_BYTE, four times it for FLOAT, 2 for the three packed 16-bit
// types whatever the format. 0 when the format or the type is not accepted.
[[nodiscard]] int32_t uploadBytesPerPixel(GLenum format, GLenum type);

// The distance in bytes between the starts of two rows of `width` pixels of
// `bytesPerPixel`, with rows aligned to `alignment` (1, 2, 4 or 8; other
// values count as 1). 0 when the width is not positive.
[[nodiscard]] uint64_t alignedRowStride(int32_t width, uint32_t bytesPerPixel, int32_t alignment);

// The bytes GL reads from (or writes to) a client buffer for a rectangle:
// every row but the last takes a whole aligned stride, the last only its
// pixels, (height − 1) × stride + width × bytesPerPixel. 0 when a side is
// not positive. Computed in 64 bits, so no size a script can give wraps.
[[nodiscard]] uint64_t pixelRectByteCount(int32_t width, int32_t height, uint32_t bytesPerPixel, int32_t alignment);

// A copy of RGBA bytes rows with every colour channel multiplied by its
// alpha, channel × (alpha + 1) / 256 rounded down; alpha is kept. Rows of
// `width` pixels start `stride` bytes apart in the source and in the copy,
// which has stride × height bytes; only pixelRectByteCount bytes of the
// source are read. Empty when a side is not positive.
[[nodiscard]] std::vector<uint8_t> premultipliedCopy(const uint8_t* pixels, int32_t width, int32_t height,
    uint64_t stride);

// A copy with the rows in reverse order, the last row first. Each row has
// `rowBytes` bytes of pixels and starts `stride` bytes after the previous one
// in the source and in the copy (stride × height bytes, padding zeroed);
// only (height − 1) × stride + rowBytes bytes of the source are read.
[[nodiscard]] std::vector<uint8_t> flippedCopy(const uint8_t* pixels, uint64_t rowBytes, int32_t height,
    uint64_t stride);

// Whether an image upload (whose pixels are decoded as 8-bit channels) can
// give `type` for `format`: UNSIGNED_BYTE with any format, UNSIGNED_SHORT_5_6_5
// with RGB, UNSIGNED_SHORT_4_4_4_4 and UNSIGNED_SHORT_5_5_5_1 with RGBA.
[[nodiscard]] bool imageUploadTypeMatchesFormat(GLenum format, GLenum type);

// The internal format renderbufferStorage hands GL for the one a script
// asked for: RGBA4, RGB5_A1, RGB565, DEPTH_COMPONENT16, DEPTH_COMPONENT24_OES
// and STENCIL_INDEX8 unchanged; DEPTH_STENCIL as DEPTH24_STENCIL8_OES when
// the GL context has packed depth-stencil. 0 for anything else.
[[nodiscard]] GLenum renderbufferStorageFormat(GLenum internalFormat, bool hasPackedDepthStencil);

// The element kinds of a read-back destination that the checks tell apart.
enum class PixelDestinationKind : uint8_t {
    None,
    Uint8,   // Uint8Array or Uint8ClampedArray
    Uint16,
    Float32,
    Other,   // any other typed array or an ArrayBuffer
};

// The outcome of a read-back check. A refusal names the GL error it stands
// for and the message; `Skip` drops the call without a message.
struct PixelCheck {
    enum class Verdict : uint8_t { Pass, Skip, Refuse };
    Verdict verdict = Verdict::Pass;
    WebGLErrorCode code = WebGLErrorCode::kInvalidOperation;
    const char* message = nullptr;

    bool passes() const { return verdict == Verdict::Pass; }
};

// The checks of the script's readPixels, in order: only ALPHA, RGB and RGBA
// are read (else skip); the destination's element kind must suit the type
// (UNSIGNED_BYTE: Uint8; FLOAT: Float32; the packed 16-bit types and
// HALF_FLOAT_OES: Uint16; any other type skips); and the destination must
// hold what GL writes with rows aligned to the pack alignment.
[[nodiscard]] PixelCheck checkReadPixels(GLenum format, GLenum type, int32_t width, int32_t height,
    int32_t packAlignment, PixelDestinationKind destination, uint64_t byteLength);

// The checks of the display-list renderer's read-back: a destination must be
// given; its element size must be 4 for FLOAT, 2 for HALF_FLOAT_OES and the
// packed 16-bit types, 1 for every other type (and is never 5); and it must
// hold what GL writes at the pack alignment (a format outside the table
// counts four components, the most any has, so no write can pass the end).
[[nodiscard]] PixelCheck checkReadPixelsChecked(GLenum format, GLenum type, int32_t width, int32_t height,
    int32_t packAlignment, bool hasDestination, int32_t elementSize, uint64_t byteLength);

} // namespace ostrel
