#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace ostrel {

// FIXME: minimal stand-in until the WebGL objects exist. It carries what the
// GL state cache needs of a WebGL texture: its GL name and a reference count
// (the cache holds counted references to the textures bound on each unit).
// WebGL will make this its script-visible texture object.
//
// Thread: main thread only.
class WebGLTexture {
public:
    explicit WebGLTexture(GLuint name)
        : m_name(name)
    {
    }
    virtual ~WebGLTexture() = default;
    WebGLTexture(const WebGLTexture&) = delete;
    WebGLTexture& operator=(const WebGLTexture&) = delete;

    GLuint name() const { return m_name; }

    // The creator holds the first reference; release deletes the object when
    // the count reaches 0.
    void addRef() { ++m_refCount; }
    void release()
    {
        if (--m_refCount == 0)
            delete this;
    }
    int32_t refCount() const { return m_refCount; }

private:
    GLuint m_name = 0;
    int32_t m_refCount = 1;
};

} // namespace ostrel
