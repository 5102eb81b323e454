/*
 * Looks up linked shader programs by their pair of sources and builds one on a miss.
 * findOrCreate() scans the list, and when nothing matches it compiles, links, reads the variables
 * and appends the result. builtIn() takes the same path and remembers the answer per index. The
 * list holds each program through a unique_ptr and drops none before the destructor, so the raw
 * pointers handed out stay valid as long as the cache, even when the vector grows.
 */
#include "engine/render/displaylist/ProgramCache.h"

#include "engine/base/Log.h"
#include "engine/render/displaylist/BuiltInShaders.h"
#include "engine/render/webgl/WebGLObjects.h"
#include "engine/render/webgl/WebGLRenderingContext.h"

namespace ostrel {

ProgramCache::ProgramCache(WebGLRenderingContext* context)
    : m_context(context)
{
}

ProgramCache::~ProgramCache()
{
    if (!m_context)
        return;
    // GL deletes act on the current context, so it is made current before the loop.
    m_context->makeCurrent();
    for (const auto& program : m_programs) {
        m_context->deleteShader(program->vertexShader.get());
        m_context->deleteShader(program->fragmentShader.get());
        m_context->deleteProgram(program->program.get());
    }
}

int32_t ProgramCache::sourceHash(const std::string& source)
{
    // Unsigned arithmetic wraps without undefined behaviour. Each byte is sign-extended first, so
    // 0xE9 adds -23 whether or not plain char is signed on the platform. "ab" gives 97 * 131 + 98
    // = 12805.
    uint32_t hash = 0;
    for (char byte : source)
        hash = hash * 131u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(byte)));
    return static_cast<int32_t>(hash);
}

ShaderProgram* ProgramCache::builtIn(int32_t index)
{
    if (index < 0 || index >= kBuiltInProgramCount)
        return nullptr;
    // A reference, so the assignment below fills the table entry itself and later calls skip the
    // source comparison. If a custom filter already brought the same two sources, the entry points
    // to that shared program.
    ShaderProgram*& slot = m_builtIn[static_cast<size_t>(index)];
    if (!slot) {
        const BuiltInShader& shader = builtInShader(index);
        slot = findOrCreate(shader.name, kBuiltInVertexShader, shader.fragmentSource);
    }
    return slot;
}

ShaderProgram* ProgramCache::findOrCreate(const std::string& name, const std::string& vertexSource,
    const std::string& fragmentSource)
{
    const int32_t vertexHash = sourceHash(vertexSource);
    const int32_t fragmentHash = sourceHash(fragmentSource);
    for (const auto& program : m_programs) {
        // Unequal hashes reject a program cheaply; equal ones can still collide, so the texts
        // decide. The name takes no part, so a hit may have been built under another name.
        if (program->vertexHash == vertexHash && program->fragmentHash == fragmentHash
            && program->vertexSource == vertexSource && program->fragmentSource == fragmentSource)
            return program.get();
    }
    auto program = std::make_unique<ShaderProgram>();
    program->vertexSource = vertexSource;
    program->fragmentSource = fragmentSource;
    program->vertexHash = vertexHash;
    program->fragmentHash = fragmentHash;
    program->vertexShader = compile(GL_VERTEX_SHADER, vertexSource);
    program->fragmentShader = compile(GL_FRAGMENT_SHADER, fragmentSource);
    program->program = m_context->createProgram();
    m_context->attachShader(program->program.get(), program->vertexShader.get());
    m_context->attachShader(program->program.get(), program->fragmentShader.get());
    m_context->linkProgram(program->program.get());
    // A failed link is only logged. The program is still stored below, so the next request with
    // these sources finds it instead of compiling and logging again.
    if (!m_context->getProgramParameter(program->program.get(), GL_LINK_STATUS))
        logMessage(kLogError, "ERROR::SHADER(%s)::PROGRAM::LINKING_FAILED::%s", name.c_str(),
            m_context->getProgramInfoLog(program->program.get()).c_str());
    readVariables(*program);
    m_programs.push_back(std::move(program));
    return m_programs.back().get();
}

ObjectRef<WebGLShader> ProgramCache::compile(GLenum type, const std::string& source)
{
    ObjectRef<WebGLShader> shader = m_context->createShader(type);
    m_context->shaderSource(shader.get(), source);
    m_context->compileShader(shader.get());
    if (!m_context->getShaderParameter(shader.get(), GL_COMPILE_STATUS))
        logMessage(kLogError, "%s%s", "ERROR::SHADER::VERTEX::COMPILATION_FAILED: msg: ",
            m_context->getShaderInfoLog(shader.get()).c_str());
    return shader;
}

void ProgramCache::readVariables(ShaderProgram& program)
{
    WebGLProgram* object = program.program.get();
    const GLint attributes = m_context->getProgramParameter(object, GL_ACTIVE_ATTRIBUTES);
    for (GLint i = 0; i < attributes; ++i) {
        WebGLActiveInfo info = m_context->getActiveAttrib(object, static_cast<GLuint>(i));
        // The location must be read before info.name is moved into the list. It is queried by name
        // because the active index i and the location are separate numberings.
        const GLint location = m_context->getAttribLocation(object, info.name);
        program.attributes.push_back({ std::move(info.name), info.size, info.type, location });
    }
    const GLint uniforms = m_context->getProgramParameter(object, GL_ACTIVE_UNIFORMS);
    for (GLint i = 0; i < uniforms; ++i) {
        WebGLActiveInfo info = m_context->getActiveUniform(object, static_cast<GLuint>(i));
        const GLint location = m_context->getUniformLocationRaw(object, info.name);
        program.uniforms.push_back({ std::move(info.name), info.size, info.type, location });
    }
}

} // namespace ostrel
