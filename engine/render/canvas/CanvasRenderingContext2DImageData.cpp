// Pixel reads and writes of the 2D context: image data and temporary files.
// Every byte count made from script sizes is computed in 64 bits before it is
// compared with a buffer's length.

#include "engine/render/canvas/CanvasRenderingContext2D.h"

#include "engine/base/Log.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/render/canvas/CanvasRenderTarget.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/image/ImageEncoder.h"
#include "engine/render/image/ImagePixels.h"
#include "engine/render/vector/VectorCanvas.h"
#include "engine/storage/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace ostrel {

namespace {

uint64_t rgbaByteCount(int32_t width, int32_t height)
{
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
}

// Limits a dirty rectangle (sides may be negative) to a picture of width x
// height; false when nothing is left.
bool clampDirtyRect(int32_t width, int32_t height, int64_t& x, int64_t& y, int64_t& w, int64_t& h)
{
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(x + w, width), bottom = std::min<int64_t>(y + h, height);
    if (right <= left || bottom <= top)
        return false;
    x = left;
    y = top;
    w = right - left;
    h = bottom - top;
    return true;
}

} // namespace

uint64_t CanvasRenderingContext2D::maxImageDataBytes()
{
    const int value = getOptionInt(kMaxImageDataBytesOption, 0);
    return value > 0 ? static_cast<uint64_t>(value) : kDefaultMaxImageDataBytes;
}

bool CanvasRenderingContext2D::readPixels(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* out, uint64_t outLength)
{
    if (!out || w <= 0 || h <= 0 || outLength < rgbaByteCount(w, h) || !m_renderTarget->hasGL())
        return false;
    // The rectangle is clipped to the target in 64 bits before GL sees it:
    // sides near the ends of the 32-bit range would overflow in the driver's
    // own arithmetic. Pixels outside the target read as transparent black.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t { x } + w, m_renderTarget->width());
    const int64_t bottom = std::min<int64_t>(int64_t { y } + h, m_renderTarget->height());
    const uint64_t rowBytes = static_cast<uint64_t>(w) * 4;
    if (right <= left || bottom <= top) {
        std::fill_n(out, rgbaByteCount(w, h), uint8_t { 0 });
        return true;
    }
    const auto readWidth = static_cast<int32_t>(right - left), readHeight = static_cast<int32_t>(bottom - top);
    m_renderTarget->makeCurrent();
    commitFrame(true);
    cachedFlush();
    // The part inside the target lands packed at the start of `out` and is
    // then spread to its rows, last row first: a row never moves backwards,
    // so no row is overwritten before it has moved.
    cachedReadPixels(static_cast<GLint>(left), static_cast<GLint>(top), readWidth, readHeight, GL_RGBA, GL_UNSIGNED_BYTE,
        out);
    if (readWidth == w && readHeight == h)
        return true;
    const uint64_t readRowBytes = static_cast<uint64_t>(readWidth) * 4;
    const uint64_t skipRows = static_cast<uint64_t>(top - y), skipBytes = static_cast<uint64_t>(left - x) * 4;
    uint64_t end = rgbaByteCount(w, h);
    for (int64_t row = readHeight - 1; row >= 0; --row) {
        const uint64_t from = static_cast<uint64_t>(row) * readRowBytes;
        const uint64_t to = (skipRows + static_cast<uint64_t>(row)) * rowBytes + skipBytes;
        std::memmove(out + to, out + from, readRowBytes);
        std::fill(out + to + readRowBytes, out + end, uint8_t { 0 });
        end = to;
    }
    std::fill(out, out + end, uint8_t { 0 });
    return true;
}

bool CanvasRenderingContext2D::getImageData(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* out, uint64_t outLength)
{
    if (!readPixels(x, y, w, h, out, outLength))
        return false;
    unpremultiplyAlpha(out, static_cast<size_t>(w) * static_cast<size_t>(h));
    return true;
}

void CanvasRenderingContext2D::putImageData(const uint8_t* pixels, uint64_t length, int32_t width, int32_t height,
    int32_t dx, int32_t dy, int32_t dirtyX, int32_t dirtyY, int32_t dirtyWidth, int32_t dirtyHeight)
{
    if (!pixels || width <= 0 || height <= 0 || length < rgbaByteCount(width, height) || !m_renderTarget->hasGL())
        return;
    int64_t x = dirtyX, y = dirtyY, w = dirtyWidth, h = dirtyHeight;
    if (!clampDirtyRect(width, height, x, y, w, h))
        return;
    // The pixels land in canvas pixels, whatever the transform, and the part
    // outside the canvas is dropped.
    const int64_t left = std::max<int64_t>(dx + x, 0), top = std::max<int64_t>(dy + y, 0);
    const int64_t right = std::min<int64_t>(dx + x + w, m_renderTarget->width());
    const int64_t bottom = std::min<int64_t>(dy + y + h, m_renderTarget->height());
    if (right <= left || bottom <= top)
        return;
    const auto putWidth = static_cast<int32_t>(right - left), putHeight = static_cast<int32_t>(bottom - top);
    // The target holds premultiplied colours; scripts give straight ones.
    std::vector<uint8_t> rows(rgbaByteCount(putWidth, putHeight));
    const size_t rowBytes = static_cast<size_t>(putWidth) * 4;
    for (int32_t row = 0; row < putHeight; ++row) {
        const size_t from = (static_cast<size_t>(top - dy + row) * static_cast<size_t>(width) + static_cast<size_t>(left - dx)) * 4;
        std::copy_n(pixels + from, rowBytes, rows.data() + static_cast<size_t>(row) * rowBytes);
    }
    premultiplyAlpha(rows.data(), rows.size() / 4, 4);
    m_renderTarget->makeCurrent();
    commitFrameKeepingPath();
    // Written straight into the target, the pixels replace what was there,
    // transparent ones too: no global alpha, composite operation or clip
    // applies to them.
    cachedActiveTexture(GL_TEXTURE0);
    cachedBindTexture(GL_TEXTURE_2D, m_renderTarget->texture());
    cachedPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    cachedTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(left), static_cast<GLint>(top), putWidth, putHeight, GL_RGBA,
        GL_UNSIGNED_BYTE, rows.data());
    cachedBindTexture(GL_TEXTURE_2D, 0);
    m_textureCopyValid = false;
}

void CanvasRenderingContext2D::commitFrameKeepingPath()
{
    if (!m_frameOpen) {
        commitFrame(true);
        return;
    }
    // The current path is no part of the vector frame's picture: the next
    // frame goes on with it.
    const std::vector<float> path = m_vectorCanvas->context().commands();
    const bool hasPendingMove = m_hasPendingMove;
    commitFrame(true);
    if (path.empty() && !hasPendingMove)
        return;
    beginFrame();
    m_vectorCanvas->context().replacePath(path);
    m_hasPendingMove = hasPendingMove;
}

std::string CanvasRenderingContext2D::toTempFilePathSync(int32_t x, int32_t y, int32_t w, int32_t h, int32_t destWidth,
    int32_t destHeight, bool isJpeg, int32_t jpegQuality)
{
    // A rectangle with no pixels cannot be read back, and one larger than any
    // target can be is refused rather than allocated; neither makes a file.
    const int32_t limit = m_renderTarget->maxTextureSize();
    if (w <= 0 || h <= 0 || w > limit || h > limit || !m_renderTarget->hasGL())
        return {};
    // The picture is read at its size and then scaled to the destination's:
    // both are allocated, and neither may pass the limit.
    for (const auto& [width, height] : { std::pair { w, h }, std::pair { destWidth, destHeight } }) {
        if (width > 0 && height > 0 && rgbaByteCount(width, height) > maxImageDataBytes()) {
            logMessage(kLogError, "toTempFilePathSync: %d x %d pixels need more bytes than %s allows (%llu)", width,
                height, kMaxImageDataBytesOption, static_cast<unsigned long long>(maxImageDataBytes()));
            return {};
        }
    }
    std::string diskPath;
    std::string scriptPath;
    if (!FileSystem::makeTempFilePath(&diskPath, &scriptPath, isJpeg ? ".jpg" : ".png"))
        return {};
    std::vector<uint8_t> pixels(rgbaByteCount(w, h));
    // PNG keeps straight alpha. JPEG has no alpha: a picture without one is
    // the canvas composited onto black, which is what the premultiplied
    // colours already are.
    if (isJpeg)
        (void)readPixels(x, y, w, h, pixels.data(), pixels.size());
    else
        (void)getImageData(x, y, w, h, pixels.data(), pixels.size());
    saveImageFile(diskPath, pixels.data(), w, h, false, destWidth, destHeight, 4, jpegQuality, isJpeg);
    return scriptPath;
}

} // namespace ostrel
