#pragma once

#include "engine/script/ScriptRefs.h"

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostrel {

class WebGLProgram;
class WebGLRenderingContext;
class WebGLShader;

// An active attribute or uniform of a linked program.
struct ShaderVariable {
    std::string name;
    GLint size = 0;
    GLenum type = 0;
    GLint location = -1;
};

// One compiled and linked program with the variables GL reports for it.
struct ShaderProgram {
    ObjectRef<WebGLProgram> program;
    ObjectRef<WebGLShader> vertexShader;
    ObjectRef<WebGLShader> fragmentShader;
    std::string vertexSource;
    std::string fragmentSource;
    int32_t vertexHash = 0;
    int32_t fragmentHash = 0;
    std::vector<ShaderVariable> attributes;
    std::vector<ShaderVariable> uniforms;
};

// The built-in programs of the display-list renderer, by index.
enum BuiltInProgram : int32_t {
    kTextureProgram = 0,
    kColorTransformProgram = 1,
    kBlurProgram = 2,
    kGlowProgram = 3,
    kAlphaMaskProgram = 4,
    kColorTransformAlphaMaskProgram = 5,
    kPrimitiveProgram = 6,
    // The texture program for quads whose vertex colour is opaque white.
    kUntintedTextureProgram = 7,
    kBuiltInProgramCount = 8,
};

// The renderer's programs: the built-in ones, made on first use, and the
// custom filters' ones, shared between filters with the same two sources.
// A program that fails to compile or link is logged and kept, so drawing
// with it stays harmless. Owned by the renderer; main thread only.
class ProgramCache {
public:
    explicit ProgramCache(WebGLRenderingContext* context);
    // Deletes every program and its shaders in the context's GL context.
    ~ProgramCache();
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;

    // The built-in program of the index (kBuiltInProgramCount or more gives
    // null).
    ShaderProgram* builtIn(int32_t index);
    // The cached program with these two sources, else a new one.
    ShaderProgram* findOrCreate(const std::string& name, const std::string& vertexSource, const std::string& fragmentSource);
    size_t size() const { return m_programs.size(); }

    // The 32-bit hash that finds a source: h·131 + byte over signed bytes.
    static int32_t sourceHash(const std::string& source);

private:
    ObjectRef<WebGLShader> compile(GLenum type, const std::string& source);
    void readVariables(ShaderProgram& program);

    ObjectRef<WebGLRenderingContext> m_context;
    std::vector<std::unique_ptr<ShaderProgram>> m_programs;
    std::array<ShaderProgram*, kBuiltInProgramCount> m_builtIn {};
};

} // namespace ostrel
