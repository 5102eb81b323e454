#pragma once

#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptRefs.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

namespace ostrel {

class ImageCache;
class WebGLTexture;

// "WebGLObject", the parent of the script classes of WebGL's GL objects (no
// object is ever of this class itself), and "WebGLTexture". Neither is
// constructible from script.
extern const ScriptClass kWebGLObjectClass;
extern const ScriptClass kWebGLTextureClass;

// A cache that keeps textures it must hear about when they go away. The
// texture cache implements it; a texture calls it from its destructor.
class TextureRegistry {
public:
    // Forgets `texture`, which is being destroyed. Main thread.
    virtual void removeTexture(WebGLTexture* texture) = 0;

protected:
    ~TextureRegistry() = default;
};

// A GL texture as WebGL, the 2D canvas, the display-list renderer and the
// texture cache see it: the GL name, what its last image upload was (so the
// texture cache can shrink it under memory pressure and load it again from
// its source file), and the cache's bookkeeping flags.
//
// Lifetime: reference-counted like every engine object (the creator holds the
// first reference; the GL state cache holds one per unit slot it is bound
// in). The destructor deletes the GL texture when the name is still not 0 and
// takes the texture out of the texture cache it is registered with.
//
// Thread: main thread only.
class WebGLTexture : public ScriptObject {
public:
    explicit WebGLTexture(GLuint name);
    ~WebGLTexture() override;

    // Makes the wrapper of class "WebGLTexture".
    void createScriptObject(JSContextRef context) override;

    GLuint name() const { return m_name; }
    // WebGL's deleteTexture sets 0 once the GL texture is gone.
    void setName(GLuint name) { m_name = name; }

    // Drops one reference (the GL state cache's name for releaseRef).
    void release() { releaseRef(); }

    // Records the last image upload: target, level, formats, size and the
    // unpack flags used.
    void setUploadInfo(GLenum target, GLint level, GLenum internalFormat, GLenum type, int32_t width, int32_t height,
        bool premultiply, bool flipY);
    // The file the last upload was decoded from; an empty path clears it.
    void setSourcePath(const std::string& path);
    void clearSourcePath() { setSourcePath({}); }

    GLenum target() const { return m_target; }
    GLint level() const { return m_level; }
    GLenum internalFormat() const { return m_internalFormat; }
    GLenum type() const { return m_type; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    bool premultiply() const { return m_premultiply; }
    bool flipY() const { return m_flipY; }
    const std::string& sourcePath() const { return m_sourcePath; }
    bool hasSourcePath() const { return m_hasSourcePath; }

    // Texture cache state (written by ImageCache only).
    int32_t lastUse() const { return m_lastUse; }
    bool isQueued() const { return m_queued; }
    bool isPurgeRequested() const { return m_purgeRequested; }
    bool isPlaceholder() const { return m_placeholder; }
    // The cache this texture is registered with, or null.
    TextureRegistry* imageCache() const { return m_imageCache; }

    // The display-list renderer's filter record and companion texture.
    bool smoothing() const { return m_smoothing; }
    void setSmoothing(bool on) { m_smoothing = on; }
    WebGLTexture* companion() const { return m_companion.get(); }
    void setCompanion(WebGLTexture* texture) { m_companion.reset(texture); }

private:
    friend class ImageCache;

    GLuint m_name = 0;
    GLenum m_target = 0;
    GLenum m_internalFormat = 0;
    GLint m_level = 0;
    GLenum m_type = 0;
    bool m_flipY = false;
    bool m_premultiply = false;
    int32_t m_width = -1;
    int32_t m_height = -1;
    int32_t m_lastUse = 0;
    bool m_queued = false;
    bool m_purgeRequested = false;
    bool m_placeholder = false;
    std::string m_sourcePath;
    bool m_hasSourcePath = false;
    bool m_smoothing = true;
    ObjectRef<WebGLTexture> m_companion;
    // Set by ImageCache::addTexture, cleared by removeTexture and by the
    // cache's destructor; never owning.
    TextureRegistry* m_imageCache = nullptr;
};

} // namespace ostrel
