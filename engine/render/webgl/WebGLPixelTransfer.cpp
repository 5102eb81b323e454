/*
 * Decides which formats and types WebGL pixel transfers accept and how many client bytes they
 * touch. Both read-back checks first settle the bytes per pixel, then compare the destination's
 * length with pixelRectByteCount, which builds on alignedRowStride. The copy helpers lay out rows
 * by a stride in the same sense, with padding between rows, and leave the source unchanged.
 */
#include "engine/render/webgl/WebGLPixelTransfer.h"

#include "engine/render/image/ImagePixels.h"

#include <cstring>

namespace ostrel {

namespace {

constexpr WebGLErrorCode kInvalidOperation = WebGLErrorCode::kInvalidOperation;
constexpr WebGLErrorCode kInvalidValue = WebGLErrorCode::kInvalidValue;

bool isPacked16(GLenum type)
{
    return type == GL_UNSIGNED_SHORT_4_4_4_4 || type == GL_UNSIGNED_SHORT_5_5_5_1 || type == GL_UNSIGNED_SHORT_5_6_5;
}

PixelCheck refuse(WebGLErrorCode code, const char* message)
{
    return PixelCheck { PixelCheck::Verdict::Refuse, code, message };
}

// Bytes per pixel GL writes for a read-back of `components` per pixel; 0 for
// a type the read-back does not take.
uint32_t readBytesPerPixel(int32_t components, GLenum type)
{
    const auto count = static_cast<uint32_t>(components);
    if (type == GL_UNSIGNED_BYTE)
        return count;
    if (type == GL_FLOAT)
        return 4 * count;
    // A packed type holds the whole pixel in one 16-bit value, so the component count plays no
    // part. Half floats take two bytes per component, which makes 6 for RGB.
    if (isPacked16(type))
        return 2;
    if (type == kGLHalfFloatOES)
        return 2 * count;
    return 0;
}

} // namespace

int32_t uploadBytesPerPixel(GLenum format, GLenum type)
{
    const int32_t components = unsizedFormatChannels(format);
    if (components == 0)
        return 0;
    if (type == GL_UNSIGNED_BYTE)
        return components;
    if (type == GL_FLOAT)
        return 4 * components;
    // HALF_FLOAT_OES gives 0 here, although readBytesPerPixel accepts it for a read-back.
    return isPacked16(type) ? 2 : 0;
}

uint64_t alignedRowStride(int32_t width, uint32_t bytesPerPixel, int32_t alignment)
{
    if (width <= 0)
        return 0;
    const uint64_t step = alignment == 2 || alignment == 4 || alignment == 8 ? static_cast<uint64_t>(alignment) : 1;
    // The width is widened before the multiplication, which would otherwise be done in 32 bits and
    // could wrap.
    const uint64_t rowBytes = static_cast<uint64_t>(width) * bytesPerPixel;
    // Rounds up to a multiple of step. Three pixels of 3 bytes make 9 bytes, and at alignment 4
    // this gives (9 + 3) / 4 * 4 = 12.
    return (rowBytes + step - 1) / step * step;
}

uint64_t pixelRectByteCount(int32_t width, int32_t height, uint32_t bytesPerPixel, int32_t alignment)
{
    if (width <= 0 || height <= 0)
        return 0;
    const uint64_t stride = alignedRowStride(width, bytesPerPixel, alignment);
    // Counting the last row without padding accepts a buffer that ends right after its pixels. For
    // 3 × 2 pixels of 3 bytes at alignment 4 the result is 12 + 9 = 21, not 24.
    return static_cast<uint64_t>(height - 1) * stride + static_cast<uint64_t>(width) * bytesPerPixel;
}

std::vector<uint8_t> premultipliedCopy(const uint8_t* pixels, int32_t width, int32_t height, uint64_t stride)
{
    if (width <= 0 || height <= 0)
        return {};
    // The stride must be at least width × 4, or the last row's memcpy would write past the copy.
    // Padding between rows stays zero, as the vector zeroes its bytes.
    std::vector<uint8_t> copy(stride * static_cast<uint64_t>(height));
    const uint64_t rowBytes = static_cast<uint64_t>(width) * 4;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = copy.data() + stride * static_cast<uint64_t>(y);
        // Copies only the pixels, not the whole stride, since the source may end without padding
        // after its last row.
        std::memcpy(row, pixels + stride * static_cast<uint64_t>(y), rowBytes);
        premultiplyAlpha(row, static_cast<size_t>(width), 4);
    }
    return copy;
}

std::vector<uint8_t> flippedCopy(const uint8_t* pixels, uint64_t rowBytes, int32_t height, uint64_t stride)
{
    if (height <= 0 || rowBytes == 0)
        return {};
    // As in premultipliedCopy, the stride must cover a row's pixels, here rowBytes.
    std::vector<uint8_t> copy(stride * static_cast<uint64_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = pixels + stride * static_cast<uint64_t>(y);
        // With a height of 3, row 0 goes to row 2, row 1 stays and row 2 goes to row 0.
        std::memcpy(copy.data() + stride * static_cast<uint64_t>(height - 1 - y), from, rowBytes);
    }
    return copy;
}

bool imageUploadTypeMatchesFormat(GLenum format, GLenum type)
{
    if (type == GL_UNSIGNED_BYTE)
        return true;
    // Packed types are tied to a format here, which uploadBytesPerPixel does not do:
    // UNSIGNED_SHORT_5_6_5 with RGBA has a size there but is false here.
    if (type == GL_UNSIGNED_SHORT_5_6_5)
        return format == GL_RGB;
    if (type == GL_UNSIGNED_SHORT_4_4_4_4 || type == GL_UNSIGNED_SHORT_5_5_5_1)
        return format == GL_RGBA;
    return false;
}

GLenum renderbufferStorageFormat(GLenum internalFormat, bool hasPackedDepthStencil)
{
    switch (internalFormat) {
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_RGB565:
    case GL_DEPTH_COMPONENT16:
    case kGLDepthComponent24OES:
    case GL_STENCIL_INDEX8:
        return internalFormat;
    case kGLDepthStencilOES:
        // Without packed depth-stencil the caller gets the same 0 as for an unknown format.
        return hasPackedDepthStencil ? kGLDepth24Stencil8OES : 0;
    default:
        return 0;
    }
}

PixelCheck checkReadPixels(GLenum format, GLenum type, int32_t width, int32_t height, int32_t packAlignment,
    PixelDestinationKind destination, uint64_t byteLength)
{
    // This comes before any look at the destination, so a LUMINANCE read is skipped even when the
    // destination is missing or too small.
    if (format != GL_ALPHA && format != GL_RGB && format != GL_RGBA)
        return PixelCheck { PixelCheck::Verdict::Skip };
    PixelDestinationKind wanted = PixelDestinationKind::None;
    const char* kindMessage = nullptr;
    if (type == GL_UNSIGNED_BYTE) {
        wanted = PixelDestinationKind::Uint8;
        kindMessage = "need Uint8Array for type";
    } else if (type == GL_FLOAT) {
        wanted = PixelDestinationKind::Float32;
        kindMessage = "need Float32Array for type";
    } else if (isPacked16(type) || type == kGLHalfFloatOES) {
        wanted = PixelDestinationKind::Uint16;
        kindMessage = "need Uint16Array for type";
    } else {
        return PixelCheck { PixelCheck::Verdict::Skip };
    }
    // The wanted kind is never None at this point, so a missing destination is refused here with
    // the message about its kind.
    if (destination != wanted)
        return refuse(kInvalidOperation, kindMessage);
    const uint32_t bytesPerPixel = readBytesPerPixel(unsizedFormatChannels(format), type);
    // For 2 × 2 RGB bytes at alignment 4, a row's 6 bytes pad to 8, so 8 + 6 = 14 bytes are needed
    // and 13 are refused. A side that is not positive needs 0 bytes, and any length passes.
    if (byteLength < pixelRectByteCount(width, height, bytesPerPixel, packAlignment))
        return refuse(kInvalidOperation, type == GL_UNSIGNED_BYTE ? "buffer size not enough" : "buffer size not big enough");
    return {};
}

PixelCheck checkReadPixelsChecked(GLenum format, GLenum type, int32_t width, int32_t height, int32_t packAlignment,
    bool hasDestination, int32_t elementSize, uint64_t byteLength)
{
    // A missing destination is an invalid value here, whereas checkReadPixels reports it as an
    // invalid operation.
    if (!hasDestination)
        return refuse(kInvalidValue, "no destination ArrayBufferView");
    // Unknown types keep the size of 1 and go on to the length check; this function has no skip
    // outcome.
    int32_t wantedSize = 1;
    if (type == GL_FLOAT)
        wantedSize = 4;
    else if (type == kGLHalfFloatOES || isPacked16(type))
        wantedSize = 2;
    if (elementSize != wantedSize)
        return refuse(kInvalidOperation, "ArrayBufferView was the wrong type for the pixel format");
    const int32_t components = unsizedFormatChannels(format);
    uint32_t bytesPerPixel = readBytesPerPixel(components == 0 ? 4 : components, type);
    // A type without a known size is counted as 4 bytes per component, as much as FLOAT takes.
    // With RGBA that makes 16 bytes per pixel, so the length check still has a size to work with.
    if (bytesPerPixel == 0)
        bytesPerPixel = 4 * static_cast<uint32_t>(components == 0 ? 4 : components);
    if (byteLength < pixelRectByteCount(width, height, bytesPerPixel, packAlignment))
        return refuse(kInvalidOperation, "buffer size not enough");
    return {};
}

} // namespace ostrel
