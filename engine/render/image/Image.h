#pragma once

#include "engine/base/ByteBuffer.h"
#include "engine/render/image/ImageDecoder.h"
#include "engine/script/ScriptObject.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ostrel {

class ScriptClass;

// The native side of the script class "Image" that the built-in scripts wrap
// as the page's image element. An image keeps only its source (the encoded
// bytes of a data URL, or a file path) with the picture's size and channel
// count; consumers decode the pixels on the main thread when they make a
// texture (decodePixels), so a loaded but unused image holds no pixel memory.
//
// Loading reads size and channels on a worker of the task system; the image
// is protected from garbage collection until the result is applied on the
// main thread, which then calls the wrapper's "onload" or "onerror".
//
// Every image is listed in the runtime's ImageSystem under its id from
// construction until dispose() or destruction.
//
// Thread: main thread only (the workers see copies of the load's input).
class Image final : public ScriptObject {
public:
    enum State : int32_t {
        kStateEmpty = 0,
        kStatePath = 1,
        kStateBytes = 2,
    };

    // Reference count 1, no texture, the next image id (process-wide, the
    // first image gets 1); lists itself in the current runtime's image system.
    Image();
    // Deletes the texture when there is one; releases the source and leaves
    // the image system unless dispose() did.
    ~Image() override;

    void createScriptObject(JSContextRef context) override;

    // A data URL (or any text whose payload extractDataUrlPayload finds):
    // reads the decoded payload's size and channels in the background.
    // Each load that succeeds replaces the picture; one that fails keeps the
    // earlier picture. When loads overlap, only the last one started counts:
    // the earlier ones end without an event.
    // "http://" and "https://" texts are ignored without any event.
    void loadByBase64(const std::string& text);
    // A file (disk, mounted package or bundle): the same with the file.
    void loadByPath(const std::string& path);
    // Drops the source, zeroes the size and leaves the image system. The
    // texture stays until the image is destroyed.
    void dispose();

    // Replaces the picture: the old source, size and texture go, and a copy
    // of `bytes` (when given) with the new size and channels take their
    // place; the caller then records the path of a file source. Refused (the
    // old picture stays) when `channels` is above 4 or the copy cannot be
    // made. Returns whether the info was taken.
    bool setInfo(const uint8_t* bytes, size_t length, const ImageInfo& info);

    // The pixels of the source, decoded now (see decodeImageFromFile and
    // decodeImageFromMemory); nothing for an empty image or a source that
    // does not decode. The caller owns the pixels.
    [[nodiscard]] std::optional<DecodedImage> decodePixels(GLenum type, int32_t channels, bool premultiply,
        bool flipY) const;

    // GL format, internal format and type of the pixel format; GL_INVALID_VALUE
    // when there is none.
    GLenum format() const;
    GLenum internalFormat() const;
    GLenum type() const;

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t channels() const { return m_channels; }
    bool isCompressed() const { return m_isCompressed; }
    int32_t pixelFormat() const { return m_pixelFormat; }
    const ByteBuffer& data() const { return m_data; }
    const std::string& path() const { return m_path; }
    State state() const { return m_state; }
    uint32_t imageId() const { return m_imageId; }
    // Tells pictures apart: each picture the image takes gets a new serial
    // (process-wide, never 0); 0 before the first.
    uint32_t pictureSerial() const { return m_pictureSerial; }
    bool isLoaded() const { return m_loaded; }

    // The GL texture the 2D canvas made from this image (-1 for none). The
    // image deletes it when it is destroyed.
    GLint texture() const { return m_texture; }
    void setTexture(GLint texture) { m_texture = texture; }

private:
    struct LoadTask;
    // Protects the image and reads the source's info on a worker.
    void startLoad(std::shared_ptr<LoadTask> task);
    void finishLoad(LoadTask& task);
    // Calls "onload" (success) or "onerror", then lets go of the load's
    // protect.
    void fireLoadEvent(bool success);
    void releaseSource();
    void releaseTexture();

    GLint m_texture = -1;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_channels = 0;
    bool m_isCompressed = false;
    int32_t m_pixelFormat = 0;
    ByteBuffer m_data;
    std::string m_path;
    State m_state = kStateEmpty;
    uint32_t m_imageId = 0;
    uint32_t m_pictureSerial = 0;
    bool m_loaded = false;
    bool m_listed = false;
    // Loads started so far; tells the newest load's completion from older
    // ones.
    uint32_t m_loadSequence = 0;
};

// The script class "Image": read-only "width", "height", "isCompressed" and
// "imageId"; "loadByBase64" (text), "loadByPath" (path) and "dispose" ().
extern const ScriptClass kImageClass;

} // namespace ostrel
