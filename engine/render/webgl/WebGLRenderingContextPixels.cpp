// Pixel transfers: uploads from arrays, images and canvases, compressed
// uploads, read-back, renderbuffer storage, extensions, the picture as a
// data URL or a file, and the canvas copies.

#include "engine/render/webgl/WebGLRenderingContext.h"

#include "engine/base/Log.h"
#include "engine/base/Saturate.h"
#include "engine/base/StageMetrics.h"
#include "engine/render/canvas/CanvasRenderingContext2D.h"
#include "engine/render/canvas/HTMLCanvasElement.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLContext.h"
#include "engine/render/gl/TextureLevelSizes.h"
#include "engine/render/image/Image.h"
#include "engine/render/image/ImageCache.h"
#include "engine/render/image/ImageDataUrl.h"
#include "engine/render/image/ImageEncoder.h"
#include "engine/render/image/TextureUpload.h"
#include "engine/render/webgl/WebGLCanvasUpload.h"
#include "engine/render/webgl/WebGLError.h"
#include "engine/render/webgl/WebGLExtensionSupport.h"
#include "engine/render/webgl/WebGLPixelTransfer.h"
#include "engine/storage/FileSystem.h"

#include <algorithm>
#include <vector>

namespace ostrel {

namespace {

// Enough zero bytes for one texel of any format and type (RGBA floats).
constexpr uint8_t kZeroTexel[16] = {};

// The bytes a typed-array upload hands GL: none without a view, else the
// view's own, or a premultiplied and then flipped copy of them.
class ArrayUpload {
public:
    // Checks the view against what GL reads from it, rows at the unpack
    // alignment's stride. False, logged under `call`, when the upload is
    // refused. Without a view there is nothing to check.
    bool prepare(WebGLRenderingContext& context, const char* call, GLenum format, GLenum type, GLsizei width,
        GLsizei height, const WebGLArrayView& pixels, GLint unpackAlignment, bool premultiply, bool flipY)
    {
        if (!pixels.isView())
            return true;
        const int32_t bytesPerPixel = uploadBytesPerPixel(format, type);
        if (bytesPerPixel == 0) {
            context.refuse(call, WebGLErrorCode::kInvalidValue, "format or type invalid");
            return false;
        }
        const auto pixelBytes = static_cast<uint32_t>(bytesPerPixel);
        if (pixels.byteLength < pixelRectByteCount(width, height, pixelBytes, unpackAlignment)) {
            context.refuse(call, WebGLErrorCode::kInvalidOperation, "buffer size not big enough");
            return false;
        }
        m_data = pixels.data;
        // An empty or negative size reads nothing (GL refuses a negative one).
        if (width <= 0 || height <= 0)
            return true;
        const uint64_t stride = alignedRowStride(width, pixelBytes, unpackAlignment);
        if (premultiply && bytesPerPixel == 4 && unsizedFormatChannels(format) == 4) {
            m_copy = premultipliedCopy(pixels.bytes(), width, height, stride);
            m_data = m_copy.data();
        }
        if (flipY) {
            std::vector<uint8_t> flipped = flippedCopy(static_cast<const uint8_t*>(m_data),
                static_cast<uint64_t>(width) * pixelBytes, height, stride);
            m_copy = std::move(flipped);
            m_data = m_copy.data();
        }
        return true;
    }

    const void* data() const { return m_data; }

private:
    const void* m_data = nullptr;
    std::vector<uint8_t> m_copy;
};

// The bytes of width × height RGBA pixels; 0 when a side is not positive.
uint64_t rgbaBytes(int32_t width, int32_t height)
{
    return width > 0 && height > 0 ? static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 : 0;
}

PixelDestinationKind destinationKindOf(ElementKind kind)
{
    switch (kind) {
    case ElementKind::None:
        return PixelDestinationKind::None;
    case ElementKind::Uint8:
        return PixelDestinationKind::Uint8;
    case ElementKind::Uint16:
        return PixelDestinationKind::Uint16;
    case ElementKind::Float32:
        return PixelDestinationKind::Float32;
    default:
        return PixelDestinationKind::Other;
    }
}

// Refuses a read-back the check refused; true when the read may go on.
bool readBackAllowed(WebGLRenderingContext& context, const PixelCheck& check)
{
    if (check.verdict == PixelCheck::Verdict::Refuse)
        context.refuse("readPixels", check.code, check.message);
    // A format or type outside those read is skipped without a message, yet
    // a standard context still reports the bad enum.
    if (check.verdict == PixelCheck::Verdict::Skip)
        context.noteRefusal(WebGLErrorCode::kInvalidEnum);
    return check.passes();
}

// Binds the drawing buffer for the scope's reads and copies when the page
// has a framebuffer of its own bound, and binds the page's back after:
// copies and pictures of a canvas show its drawing buffer, whatever the page
// is drawing into at the time.
class DrawingBufferScope {
public:
    DrawingBufferScope(GLStateCache& cache, GLuint drawingBuffer)
        : m_previous(cache.framebuffer)
        , m_rebound(cache.framebuffer != drawingBuffer)
    {
        if (m_rebound)
            cachedBindFramebuffer(GL_FRAMEBUFFER, drawingBuffer);
    }
    ~DrawingBufferScope()
    {
        if (m_rebound)
            cachedBindFramebuffer(GL_FRAMEBUFFER, m_previous);
    }
    DrawingBufferScope(const DrawingBufferScope&) = delete;
    DrawingBufferScope& operator=(const DrawingBufferScope&) = delete;

private:
    GLuint m_previous;
    bool m_rebound;
};

// The texture name bound to `target` on the active unit of the current
// cache, cube faces as the cube map.
GLuint boundTextureOf(GLStateCache& cache, GLenum target)
{
    return GLStateCache::boundTexture(cache.activeUnit, cubeFaceToCubeMap(target));
}

// The extension support of a context, read from its GL the first time.
// Without GL nothing is offered, and nothing is kept for later.
const WebGLExtensionSupport& extensionSupportOf(std::unique_ptr<WebGLExtensionSupport>& support, bool hasGL)
{
    static const WebGLExtensionSupport kNone(nullptr);
    if (!hasGL)
        return kNone;
    if (!support)
        support = std::make_unique<WebGLExtensionSupport>(reinterpret_cast<const char*>(cachedGetString(GL_EXTENSIONS)));
    return *support;
}

// Lowers the pack and unpack alignments to 4 while they are above 4, so
// RGBA rows (always a multiple of 4 bytes) move tightly packed, and puts
// them back when it goes.
class RgbaRowsScope {
public:
    explicit RgbaRowsScope(GLStateCache& cache)
        : m_pack(cache.packAlignment)
        , m_unpack(cache.unpackAlignment)
    {
        if (m_pack > 4)
            cachedPixelStorei(GL_PACK_ALIGNMENT, 4);
        if (m_unpack > 4)
            cachedPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    ~RgbaRowsScope()
    {
        if (m_pack > 4)
            cachedPixelStorei(GL_PACK_ALIGNMENT, m_pack);
        if (m_unpack > 4)
            cachedPixelStorei(GL_UNPACK_ALIGNMENT, m_unpack);
    }
    RgbaRowsScope(const RgbaRowsScope&) = delete;
    RgbaRowsScope& operator=(const RgbaRowsScope&) = delete;

private:
    GLint m_pack;
    GLint m_unpack;
};

// The width × height RGBA pixels at the origin of the bound framebuffer, in
// reverse row order. Empty for an empty size.
std::vector<uint8_t> readReversedRows(int32_t width, int32_t height)
{
    const uint64_t length = rgbaBytes(width, height);
    if (length == 0)
        return {};
    std::vector<uint8_t> pixels(length);
    cachedReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const uint64_t rowBytes = static_cast<uint64_t>(width) * 4;
    return flippedCopy(pixels.data(), rowBytes, height, rowBytes);
}

// Copies the height rows of the bound framebuffer's picture into the level
// bottom row last, one row at a time inside GL, so that the level's first
// row is the picture's top row (as for every other source that textures are
// made from) while GL's framebuffer rows run bottom up.
void copyRowsReversed(GLenum target, GLint level, GLint xOffset, GLint yOffset, GLsizei width, GLsizei height)
{
    for (GLsizei row = 0; row < height; ++row)
        cachedCopyTexSubImage2D(target, level, xOffset, yOffset + height - 1 - row, 0, row, width, 1);
}

// The attribute bit a context made with alpha has.
constexpr int32_t kAlphaAttribute = 1;

// Sets the alpha bytes of pixels read as UNSIGNED_BYTE to 255: a drawing
// buffer without alpha reads back opaque, whatever GL's buffer holds.
void makeAlphaOpaque(uint8_t* pixels, GLenum format, GLsizei width, GLsizei height, GLint packAlignment)
{
    if (!pixels || width <= 0 || height <= 0 || (format != GL_RGBA && format != GL_ALPHA))
        return;
    const uint32_t pixelBytes = format == GL_RGBA ? 4 : 1;
    const uint64_t stride = alignedRowStride(width, pixelBytes, packAlignment);
    for (GLsizei row = 0; row < height; ++row) {
        uint8_t* line = pixels + static_cast<uint64_t>(row) * stride;
        for (GLsizei column = 0; column < width; ++column)
            line[static_cast<uint64_t>(column) * pixelBytes + pixelBytes - 1] = 255;
    }
}

} // namespace

void WebGLRenderingContext::texImage2DPixels(GLenum target, GLint level, GLint internalFormat, GLsizei width,
    GLsizei height, GLint border, GLenum format, GLenum type, const WebGLArrayView& pixels)
{
    ArrayUpload upload;
    if (ready()
        && upload.prepare(*this, "texImage2D", format, type, width, height, pixels, stateCache().unpackAlignment,
            m_unpackPremultiplyAlpha, m_unpackFlipY))
        texImage2DRaw(target, level, internalFormat, width, height, border, format, type, upload.data());
}

void WebGLRenderingContext::texSubImage2DPixels(GLenum target, GLint level, GLint xOffset, GLint yOffset,
    GLsizei width, GLsizei height, GLenum format, GLenum type, const WebGLArrayView& pixels)
{
    ArrayUpload upload;
    if (ready() && checkSubImageRect("texSubImage2D", target, level, xOffset, yOffset, width, height)
        && upload.prepare(*this, "texSubImage2D", format, type, width, height, pixels, stateCache().unpackAlignment,
            m_unpackPremultiplyAlpha, m_unpackFlipY))
        cachedTexSubImage2D(target, level, xOffset, yOffset, width, height, format, type, upload.data());
}

void WebGLRenderingContext::texImage2DRaw(GLenum target, GLint level, GLint internalFormat, GLsizei width,
    GLsizei height, GLint border, GLenum format, GLenum type, const void* data)
{
    if (!ready())
        return;
    if (m_maxTextureSize < width || m_maxTextureSize < height) {
        logMessage(kLogWarning, "The size of textrue(%d,%d) exceeds the limitted size(%d) of this device.", width, height,
            m_maxTextureSize);
    }
    cachedTexImage2D(target, level, internalFormat, width, height, border, format, type, data);
}

void WebGLRenderingContext::texImage2DImage(GLenum target, GLint level, GLint internalFormat, GLenum format,
    GLenum type, Image* image)
{
    if (!ready())
        return;
    if (!image || !image->isLoaded()) {
        cachedTexImage2D(target, level, internalFormat, 1, 1, 0, format, type, kZeroTexel);
        return;
    }
    if (static_cast<GLenum>(internalFormat) != format) {
        refuse("texImage2D", WebGLErrorCode::kInvalidEnum, "format must be the same as internalformat");
        return;
    }
    if (!imageUploadTypeMatchesFormat(format, type)) {
        refuse("texImage2D", WebGLErrorCode::kInvalidEnum, "type must be matched with format");
        return;
    }
    if (ImageCache* cache = imageCache())
        cache->texImage2D(target, level, format, type, *image, m_unpackPremultiplyAlpha, m_unpackFlipY);
}

void WebGLRenderingContext::texSubImage2DImage(GLenum target, GLint level, GLint xOffset, GLint yOffset,
    GLenum format, GLenum type, Image* image)
{
    if (!ready())
        return;
    if (!image) {
        refuse("texSubImage2D", WebGLErrorCode::kInvalidValue, "no image data");
        return;
    }
    const std::optional<DecodedImage> decoded
        = image->decodePixels(type, channelsForFormat(format), m_unpackPremultiplyAlpha, m_unpackFlipY);
    if (!decoded
        || !checkSubImageRect("texSubImage2D", target, level, xOffset, yOffset, decoded->width, decoded->height))
        return;
    // Decoded rows are packed tightly.
    const GLint alignment = stateCache().unpackAlignment;
    if (alignment != 1)
        cachedPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    cachedTexSubImage2D(target, level, xOffset, yOffset, decoded->width, decoded->height, format, type,
        decoded->pixels.get());
    if (alignment != 1)
        cachedPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void WebGLRenderingContext::texImage2DCanvas(GLenum target, GLint level, GLint internalFormat, GLenum format,
    GLenum type, HTMLCanvasElement* canvas)
{
    if (!ready())
        return;
    RenderingContext* source = canvas ? canvas->renderingContext() : nullptr;
    if (source && source->kind() == RenderingContextKind::k2d) {
        if (!checkCanvasUpload("texImage2D", static_cast<GLenum>(internalFormat), format, type))
            return;
        const std::optional<DecodedImage> pixels = readCanvas2d(*static_cast<CanvasRenderingContext2D*>(source),
            *canvas, format, type);
        if (pixels && ready()) {
            uploadTexture(target, level, internalFormat, pixels->width, pixels->height, format, type,
                pixels->pixels.get());
        }
        return;
    }
    if (source) {
        source->copyToTexture(boundTextureOf(stateCache(), target), target, level, static_cast<GLenum>(internalFormat));
        return;
    }
    const GLsizei width = canvas ? std::max(canvas->width(), 1) : 1;
    const GLsizei height = canvas ? std::max(canvas->height(), 1) : 1;
    cachedTexImage2D(target, level, internalFormat, width, height, 0, format, type, nullptr);
}

void WebGLRenderingContext::texSubImage2DCanvas(GLenum target, GLint level, GLint xOffset, GLint yOffset,
    GLenum format, GLenum type, HTMLCanvasElement* canvas)
{
    if (!ready())
        return;
    RenderingContext* source = canvas ? canvas->renderingContext() : nullptr;
    if (source && source->kind() == RenderingContextKind::k2d) {
        // The picture uploads at the canvas's size, an empty one as 1 x 1.
        if (!checkCanvasUpload("texSubImage2D", format, format, type)
            || !checkSubImageRect("texSubImage2D", target, level, xOffset, yOffset, std::max(canvas->width(), 1),
                std::max(canvas->height(), 1)))
            return;
        const std::optional<DecodedImage> pixels = readCanvas2d(*static_cast<CanvasRenderingContext2D*>(source),
            *canvas, format, type);
        if (pixels && ready()) {
            // The rows are packed tightly.
            const GLint alignment = stateCache().unpackAlignment;
            if (alignment != 1)
                cachedPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            cachedTexSubImage2D(target, level, xOffset, yOffset, pixels->width, pixels->height, format, type,
                pixels->pixels.get());
            if (alignment != 1)
                cachedPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        }
        return;
    }
    if (!source)
        return;
    // A WebGL picture is copied at its drawing size.
    const auto* webgl = static_cast<const WebGLRenderingContext*>(source);
    if (checkSubImageRect("texSubImage2D", target, level, xOffset, yOffset, webgl->width(), webgl->height()))
        source->copyToSubTexture(boundTextureOf(stateCache(), target), target, level, xOffset, yOffset);
}

bool WebGLRenderingContext::checkSubImageRect(const char* call, GLenum target, GLint level, GLint xOffset,
    GLint yOffset, int64_t width, int64_t height)
{
    if (TextureLevelSizes::subImageFits(target, level, xOffset, yOffset, width, height))
        return true;
    refuse(call, WebGLErrorCode::kInvalidValue, "rectangle outside the texture level");
    return false;
}

bool WebGLRenderingContext::checkCopySource(const char* call, const GLRect& source)
{
    if (TextureLevelSizes::sourceRectFits(source.x, source.y, source.width, source.height))
        return true;
    refuse(call, WebGLErrorCode::kInvalidValue, "source rectangle out of range");
    return false;
}

bool WebGLRenderingContext::checkCanvasUpload(const char* call, GLenum internalFormat, GLenum format, GLenum type)
{
    if (unsizedFormatChannels(format) == 0) {
        refuse(call, WebGLErrorCode::kInvalidEnum, "format invalid");
        return false;
    }
    if (internalFormat != format) {
        refuse(call, WebGLErrorCode::kInvalidOperation, "format must be the same as internalformat");
        return false;
    }
    if (!imageUploadTypeMatchesFormat(format, type)) {
        refuse(call, WebGLErrorCode::kInvalidOperation, "type must be matched with format");
        return false;
    }
    return true;
}

std::optional<DecodedImage> WebGLRenderingContext::readCanvas2d(CanvasRenderingContext2D& source,
    const HTMLCanvasElement& canvas, GLenum format, GLenum type)
{
    // An empty canvas uploads as one transparent pixel, as it draws.
    const int32_t width = std::max(canvas.width(), 1);
    const int32_t height = std::max(canvas.height(), 1);
    return readCanvasForUpload(source, width, height, format, type, m_unpackPremultiplyAlpha, m_unpackFlipY);
}

void WebGLRenderingContext::compressedTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
    GLsizei height, GLint border, const WebGLArrayView& data)
{
    if (!ready())
        return;
    cachedCompressedTexImage2D(target, level, internalFormat, width, height, border,
        static_cast<GLsizei>(data.byteLength), data.data);
}

void WebGLRenderingContext::compressedTexSubImage2D(GLenum target, GLint level, GLint xOffset, GLint yOffset,
    GLsizei width, GLsizei height, GLenum format, const WebGLArrayView& data)
{
    if (!ready() || !checkSubImageRect("compressedTexSubImage2D", target, level, xOffset, yOffset, width, height))
        return;
    cachedCompressedTexSubImage2D(target, level, xOffset, yOffset, width, height, format,
        static_cast<GLsizei>(data.byteLength), data.data);
}

void WebGLRenderingContext::readPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
    const WebGLArrayView& destination)
{
    if (!ready())
        return;
    const PixelCheck check = checkReadPixels(format, type, width, height, stateCache().packAlignment,
        destinationKindOf(destination.kind), destination.byteLength);
    if (!readBackAllowed(*this, check))
        return;
    clearHandedOverPicture();
    cachedFlush();
    cachedReadPixels(x, y, width, height, format, type, destination.data);
    if ((m_attributes & kAlphaAttribute) == 0 && type == GL_UNSIGNED_BYTE
        && stateCache().framebuffer == m_defaultFramebuffer)
        makeAlphaOpaque(static_cast<uint8_t*>(destination.data), format, width, height, stateCache().packAlignment);
}

void WebGLRenderingContext::readPixelsChecked(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
    GLenum type, void* destination, uint64_t byteLength, int32_t elementSize)
{
    if (!ready())
        return;
    const PixelCheck check = checkReadPixelsChecked(format, type, width, height, stateCache().packAlignment,
        destination != nullptr, elementSize, byteLength);
    if (!readBackAllowed(*this, check))
        return;
    clearHandedOverPicture();
    cachedFlush();
    cachedReadPixels(x, y, width, height, format, type, destination);
}

void WebGLRenderingContext::renderbufferStorage(GLenum target, GLenum internalFormat, GLsizei width, GLsizei height)
{
    if (!ready() || target != GL_RENDERBUFFER)
        return;
    const GLenum storage = renderbufferStorageFormat(internalFormat, m_glContext->hasPackedDepthStencil());
    if (storage == 0) {
        refuse("renderbufferStorage", WebGLErrorCode::kInvalidEnum, "invalid internalformat");
        return;
    }
    cachedRenderbufferStorage(target, storage, width, height);
}

ObjectRef<WebGLExtensionObject> WebGLRenderingContext::getExtension(const std::string& name)
{
    const bool hasGL = ready();
    const WebGLExtensionKind kind = extensionSupportOf(m_extensionSupport, hasGL).kindFor(name);
    if (kind == WebGLExtensionKind::kUnsupported) {
        logMessage(kLogWarning, "gl.getExtension(%s) not implemented!", name.c_str());
        return {};
    }
    return ObjectRef<WebGLExtensionObject>::adopt(new WebGLExtensionObject(this, kind));
}

std::vector<std::string> WebGLRenderingContext::getSupportedExtensions()
{
    const bool hasGL = ready();
    return extensionSupportOf(m_extensionSupport, hasGL).supportedNames();
}

std::string WebGLRenderingContext::toDataURL()
{
    if (!ready())
        return std::string(kPngDataUrlPrefix);
    int32_t width = m_width;
    int32_t height = m_height;
    if (isOnRootGLContext()) {
        width = toInt32Saturated(static_cast<float>(width) * stageScaleX());
        height = toInt32Saturated(static_cast<float>(height) * stageScaleY());
    }
    const uint64_t length = rgbaBytes(width, height);
    if (length == 0)
        return std::string(kPngDataUrlPrefix);
    std::vector<uint8_t> pixels(length);
    cachedFlush();
    DrawingBufferScope drawingBuffer(stateCache(), m_defaultFramebuffer);
    RgbaRowsScope scope(stateCache());
    cachedReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows run bottom up in the screen's framebuffer and in a child's
    // colour texture alike: both are written last row first, so the picture
    // is upright.
    return encodePngDataUrl(pixels.data(), width, height, true, m_width, m_height);
}

std::string WebGLRenderingContext::toTempFilePathSync(GLint x, GLint y, GLsizei width, GLsizei height,
    GLsizei destWidth, GLsizei destHeight, bool jpeg, int32_t jpegQuality)
{
    if (!ready())
        return {};
    // A rectangle with no pixels cannot be read back, and one larger than any
    // texture is refused rather than allocated; neither makes a file.
    if (width <= 0 || height <= 0 || width > m_maxTextureSize || height > m_maxTextureSize)
        return {};
    // The picture is scaled to the destination's size, which is allocated
    // too: it may not pass the limit that holds for the 2D canvas.
    const uint64_t limit = CanvasRenderingContext2D::maxImageDataBytes();
    if (rgbaBytes(destWidth, destHeight) > limit) {
        logMessage(kLogError, "toTempFilePathSync: %d x %d pixels need more bytes than %s allows (%llu)", destWidth,
            destHeight, CanvasRenderingContext2D::kMaxImageDataBytesOption, static_cast<unsigned long long>(limit));
        return {};
    }
    std::string diskPath;
    std::string scriptPath;
    if (!FileSystem::makeTempFilePath(&diskPath, &scriptPath, jpeg ? ".jpg" : ".png"))
        return {};
    GLRect rect { x, y, width, height };
    if (isOnRootGLContext())
        rect = GLContext::toViewPixels(rect);
    std::vector<uint8_t> pixels(rgbaBytes(rect.width, rect.height));
    cachedFlush();
    if (!pixels.empty()) {
        DrawingBufferScope drawingBuffer(stateCache(), m_defaultFramebuffer);
        RgbaRowsScope scope(stateCache());
        cachedReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // Rows bottom up on either kind of GL context, as for toDataURL.
    saveImageFile(diskPath, pixels.data(), rect.width, rect.height, true, destWidth, destHeight, 4, jpegQuality, jpeg);
    return scriptPath;
}

void WebGLRenderingContext::copyToTexture(GLuint texture, GLenum target, GLint level, GLenum internalFormat)
{
    if (!ready())
        return;
    const GLenum bindTarget = cubeFaceToCubeMap(target);
    const GLuint previous = boundTextureOf(stateCache(), bindTarget);
    DrawingBufferScope drawingBuffer(stateCache(), m_defaultFramebuffer);
    cachedBindTexture(bindTarget, texture);
    if (!isOnRootGLContext()) {
        // A plain copy would keep GL's bottom-up rows, so a
        // WebGL canvas drawn into a 2D canvas or uploaded as a texture would
        // show upside down (the root path below turns its rows); the copy
        // defines the level and the rows then go in top first.
        cachedCopyTexImage2D(target, level, internalFormat, 0, 0, m_width, m_height, 0);
        copyRowsReversed(target, level, 0, 0, m_width, m_height);
    } else {
        // The screen's framebuffer is no texture GL can copy from into
        // another context's objects: the picture goes through memory.
        RgbaRowsScope scope(stateCache());
        const std::vector<uint8_t> pixels = readReversedRows(m_width, m_height);
        if (!pixels.empty())
            cachedTexImage2D(target, 0, GL_RGBA, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    cachedBindTexture(bindTarget, previous);
}

void WebGLRenderingContext::copyToSubTexture(GLuint texture, GLenum target, GLint level, GLint xOffset,
    GLint yOffset)
{
    if (!ready())
        return;
    const GLenum bindTarget = cubeFaceToCubeMap(target);
    const GLuint previous = boundTextureOf(stateCache(), bindTarget);
    DrawingBufferScope drawingBuffer(stateCache(), m_defaultFramebuffer);
    cachedBindTexture(bindTarget, texture);
    if (!isOnRootGLContext()) {
        copyRowsReversed(target, level, xOffset, yOffset, m_width, m_height);
    } else {
        RgbaRowsScope scope(stateCache());
        const std::vector<uint8_t> pixels = readReversedRows(m_width, m_height);
        if (!pixels.empty()) {
            cachedTexSubImage2D(target, 0, xOffset, yOffset, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE,
                pixels.data());
        }
    }
    cachedBindTexture(bindTarget, previous);
}

ObjectRef<WebGLTexture> WebGLRenderingContext::textureObject()
{
    if (!ready())
        return {};
    // OPTIMIZATION: a canvas's picture that did not change since its last
    // copy (a WebGL picture drawn once and shown every frame) is not copied
    // again: a copy reads the drawing buffer back, which waits until GL has
    // finished drawing everything before it. Each new copy gets a texture of
    // its own, as draws recorded with the old one may not have been drawn
    // yet. The texture is made on the page's active unit and the page's
    // binding there is put back.
    const bool keepable = !isOnRootGLContext();
    if (keepable && m_pictureCopyValid && m_pictureCopy)
        return m_pictureCopy;
    const GLuint previous = boundTextureOf(stateCache(), GL_TEXTURE_2D);
    const GLuint name = cachedGenLinearClampedTexture();
    ObjectRef<WebGLTexture> texture = ObjectRef<WebGLTexture>::adopt(new WebGLTexture(name));
    cachedBindTexture(GL_TEXTURE_2D, previous);
    copyToTexture(name, GL_TEXTURE_2D, 0, GL_RGBA);
    if (keepable) {
        m_pictureCopy = texture;
        m_pictureCopyValid = true;
    }
    return texture;
}

} // namespace ostrel
