#pragma once

#include "engine/script/ScriptRefs.h"

#include <cstdint>

namespace ostrel {

class NativeRenderBuffer;
class WebGLFramebuffer;
class WebGLRenderbuffer;
class WebGLRenderingContext;
class WebGLTexture;

// An offscreen picture of the display list: a colour texture with its
// framebuffer and, once stencil masks need it, a depth-stencil renderbuffer.
// Registered in renderBufferTable() from construction until deleteRecord;
// the GL objects are made by the first resize, through the renderer's WebGL
// context. Scripts name one through a NativeRenderBuffer; the renderer also
// makes them for its offscreen targets and cacheAsBitmap caches.
//
// Thread: main thread only.
class RenderBufferRecord {
public:
    explicit RenderBufferRecord(WebGLRenderingContext* context);
    RenderBufferRecord(const RenderBufferRecord&) = delete;
    RenderBufferRecord& operator=(const RenderBufferRecord&) = delete;

    // The live record of an id, or null.
    static RenderBufferRecord* lookup(int32_t id);
    // Deletes the record: its script object forgets it, its GL objects go
    // and its id is freed. Unknown ids do nothing.
    static void deleteRecord(int32_t id);
    // Deletes every record left in the table and empties it (the renderer
    // goes away).
    static void deleteAll();

    int32_t id() const { return m_id; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    WebGLTexture* texture() const { return m_texture.get(); }
    WebGLFramebuffer* framebuffer() const { return m_framebuffer.get(); }
    bool hasDepthStencil() const { return static_cast<bool>(m_depthStencil); }

    // Sizes the picture. Each side is clamped to the GL texture size limit
    // (with the WebGL resize warning); 0, negative and non-finite sides
    // become 3. The first call makes the texture and framebuffer; a later
    // one with a new size re-specifies the texture and drops the
    // depth-stencil buffer.
    void resize(float width, float height);
    // Adds the depth-stencil renderbuffer when there is a framebuffer and
    // none yet.
    void ensureDepthStencil();

    NativeRenderBuffer* scriptObject() const { return m_scriptObject; }
    void setScriptObject(NativeRenderBuffer* object) { m_scriptObject = object; }
    bool isReleased() const { return m_released; }
    void markReleased() { m_released = true; }

private:
    ~RenderBufferRecord();
    void createObjects();

    ObjectRef<WebGLRenderingContext> m_context;
    int32_t m_id = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    ObjectRef<WebGLTexture> m_texture;
    ObjectRef<WebGLFramebuffer> m_framebuffer;
    ObjectRef<WebGLRenderbuffer> m_depthStencil;
    NativeRenderBuffer* m_scriptObject = nullptr;
    bool m_released = false;
};

} // namespace ostrel
