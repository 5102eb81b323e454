#pragma once

#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptObject.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel {

// The script classes of the GL objects WebGL hands to scripts (parent
// "WebGLObject", declared with WebGLTexture). None is constructible from
// script: only the context's create calls make them.
extern const ScriptClass kWebGLBufferClass;
extern const ScriptClass kWebGLFramebufferClass;
extern const ScriptClass kWebGLRenderbufferClass;
extern const ScriptClass kWebGLShaderClass;
extern const ScriptClass kWebGLProgramClass;

// A GL object as a script sees it: the GL name, 0 once the script deleted
// it. The native object lives on while anything holds a reference (its
// wrapper, a context binding), so a deleted object stays a valid argument
// that names nothing.
//
// Lifetime: reference-counted engine object, one reference at creation.
// The destructor deletes the GL object when the name is still not 0, in
// whichever GL context is current: every engine context shares one
// sharegroup.
// Thread: main thread only.
class WebGLObject : public ScriptObject {
public:
    GLuint name() const { return m_name; }
    // Set to 0 by the context's delete calls after the GL object is gone.
    void setName(GLuint name) { m_name = name; }

protected:
    explicit WebGLObject(GLuint name) : m_name(name) { }

    GLuint m_name = 0;
};

class WebGLBuffer final : public WebGLObject {
public:
    explicit WebGLBuffer(GLuint name) : WebGLObject(name) { }
    ~WebGLBuffer() override;
    void createScriptObject(JSContextRef context) override;
};

class WebGLFramebuffer final : public WebGLObject {
public:
    explicit WebGLFramebuffer(GLuint name) : WebGLObject(name) { }
    ~WebGLFramebuffer() override;
    void createScriptObject(JSContextRef context) override;
};

class WebGLRenderbuffer final : public WebGLObject {
public:
    explicit WebGLRenderbuffer(GLuint name) : WebGLObject(name) { }
    ~WebGLRenderbuffer() override;
    void createScriptObject(JSContextRef context) override;
};

class WebGLShader final : public WebGLObject {
public:
    WebGLShader(GLuint name, GLenum type) : WebGLObject(name), m_type(type) { }
    ~WebGLShader() override;
    void createScriptObject(JSContextRef context) override;

    // The type given to createShader (not checked there).
    GLenum type() const { return m_type; }

private:
    GLenum m_type = 0;
};

// A program with the attach bookkeeping: one vertex and one fragment slot.
// The slots are plain pointers used only to compare; they keep no shader
// alive and deleting a shader does not clear them.
class WebGLProgram final : public WebGLObject {
public:
    explicit WebGLProgram(GLuint name) : WebGLObject(name) { }
    ~WebGLProgram() override;
    void createScriptObject(JSContextRef context) override;

    // Records the shader in the slot of its type. False (nothing recorded)
    // for a shader without a GL name, of a type that is neither VERTEX_SHADER
    // nor FRAGMENT_SHADER, or when that slot is taken (even by this shader).
    [[nodiscard]] bool recordAttach(const WebGLShader& shader);
    // Clears the slot of the shader's type when it holds this very shader;
    // false otherwise.
    [[nodiscard]] bool recordDetach(const WebGLShader& shader);

    const WebGLShader* vertexShader() const { return m_vertexShader; }
    const WebGLShader* fragmentShader() const { return m_fragmentShader; }

    // The attribute locations the last successful link made active, read by
    // the draw checks; none before a successful link.
    const std::optional<std::vector<GLuint>>& activeAttributes() const { return m_activeAttributes; }
    void setActiveAttributes(std::vector<GLuint> locations) { m_activeAttributes = std::move(locations); }

private:
    const WebGLShader** slotFor(GLenum type);

    std::optional<std::vector<GLuint>> m_activeAttributes;

    const WebGLShader* m_vertexShader = nullptr;
    const WebGLShader* m_fragmentShader = nullptr;
};

} // namespace ostrel
