// Shaders, programs, uniforms and vertex attributes. An object argument that
// is none stands for GL name 0 where GL is called.

#include "engine/render/webgl/WebGLRenderingContext.h"

#include "engine/base/Log.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/webgl/WebGLError.h"

#include <algorithm>
#include <vector>

namespace ostrel {

namespace {

// Carries script calls on shaders, programs, uniforms and vertex attributes to GL through the
// cached calls. GL is reached only while ready() holds; otherwise setters do nothing and getters
// give an empty value, 0 or -1. Linking also stores the attribute locations the program reads, so
// that record changes only with a successful link. vertexAttribPointer and getVertexAttribOffset
// share the attribute records in the state cache, and these have to match what GL holds. Queries
// start from values that mean failure, because GL leaves its outputs untouched when it refuses a
// call.
GLuint nameOf(const WebGLObject* object)
{
    return object ? object->name() : 0;
}

// Reads an info log of GL's stated length, cut at the length GL wrote.
template <class GetLength, class GetLog>
std::string readInfoLog(GetLength getLength, GetLog getLog)
{
    // Stays 0 if the length query is refused, which then counts as no log.
    GLint length = 0;
    getLength(&length);
    if (length < 1)
        return {};
    // GL's stated length includes the terminating null while the written count leaves it out. A
    // log of "abc" gives length 4 and written 3, and the string returned has 3 characters.
    std::vector<GLchar> buffer(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    getLog(length, &written, buffer.data());
    // Keeps the count inside the buffer, since the string below is built from it without another
    // check.
    written = std::clamp<GLsizei>(written, 0, length);
    return std::string(buffer.data(), static_cast<size_t>(written));
}

// The component types vertexAttribPointer counts as accepted by GL. If GL here took a type missing
// from this list, the cache record would be rolled back while GL kept the new pointer, so the two
// must agree.
bool isAttribType(GLenum type)
{
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_FIXED:
    case GL_FLOAT:
        return true;
    default:
        return false;
    }
}

} // namespace

// The object's own record is updated before GL is called. A null argument or a refused record is
// logged but doesn't end the call: GL still gets the names and can raise its own error for the
// script to read.
void WebGLRenderingContext::attachShader(WebGLProgram* program, WebGLShader* shader)
{
    if (!ready())
        return;
    // The null tests come first, so recordAttach is never reached through a null program or handed
    // a null shader.
    if (!program || !shader || !program->recordAttach(*shader))
        logMessage(kLogError, "%s attachShader error", "attachShader");
    cachedAttachShader(nameOf(program), nameOf(shader));
}

void WebGLRenderingContext::detachShader(WebGLProgram* program, WebGLShader* shader)
{
    if (!ready())
        return;
    // Same order as in attachShader: null tests, then the record, then GL whatever the outcome.
    if (!program || !shader || !program->recordDetach(*shader))
        logMessage(kLogError, "%s detachShader error", "detachShader");
    cachedDetachShader(nameOf(program), nameOf(shader));
}

// GL applies the binding at the next link, so a call made after linkProgram leaves the current
// locations as they are.
void WebGLRenderingContext::bindAttribLocation(WebGLProgram* program, GLuint index, const std::string& name)
{
    if (ready())
        cachedBindAttribLocation(nameOf(program), index, name.c_str());
}

// Gives no result of its own; the outcome is read through getShaderParameter and getShaderInfoLog.
// A null shader is dropped here without a GL call.
void WebGLRenderingContext::compileShader(WebGLShader* shader)
{
    if (shader && ready())
        cachedCompileShader(shader->name());
}

// The link has to come before the attributes are recorded, because GL assigns their locations
// while linking.
void WebGLRenderingContext::linkProgram(WebGLProgram* program)
{
    if (!program || !ready())
        return;
    cachedLinkProgram(program->name());
    // A deleted program has nothing to ask; asking would add a GL error of
    // the engine's own to the script's.
    if (program->name() != 0)
        recordActiveAttributes(*program);
}

// Rebuilds the program's list of attribute locations from GL. The list is replaced as a whole at
// the end, so an early return leaves the earlier one in place. The caller has checked ready() and
// that the name isn't 0.
void WebGLRenderingContext::recordActiveAttributes(WebGLProgram& program)
{
    // A failed link keeps the program's previous executable in use, and with
    // it the attributes it reads.
    GLint linked = GL_FALSE;
    cachedGetProgramiv(program.name(), GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
        return;
    GLint count = 0;
    GLint maxLength = 0;
    cachedGetProgramiv(program.name(), GL_ACTIVE_ATTRIBUTES, &count);
    cachedGetProgramiv(program.name(), GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    std::vector<GLuint> locations;
    // The maximum length counts the terminating null. At least one byte is kept so that
    // name.data() is a valid empty string even when GL reports 0.
    std::vector<GLchar> name(static_cast<size_t>(std::max(maxLength, 1)), '\0');
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        cachedGetActiveAttrib(program.name(), static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length,
            &size, &type, name.data());
        // The index i only numbers the active attributes and says nothing of their location, which
        // has to be asked for by name.
        const GLint location = cachedGetAttribLocation(program.name(), name.data());
        // A matrix attribute takes one location per column.
        const GLint columns = type == GL_FLOAT_MAT4 ? 4 : type == GL_FLOAT_MAT3 ? 3 : type == GL_FLOAT_MAT2 ? 2 : 1;
        // A vec4 at location 0 and a mat3 at location 1 give 0, 1, 2, 3. A location of -1, which
        // GL gives for built-in inputs, adds nothing.
        for (GLint c = 0; location >= 0 && c < columns; ++c)
            locations.push_back(static_cast<GLuint>(location + c));
    }
    program.setActiveAttributes(std::move(locations));
}

void WebGLRenderingContext::shaderSource(WebGLShader* shader, const std::string& source)
{
    if (!ready())
        return;
    const GLchar* text = source.c_str();
    // No length goes along with the one string, so GL reads up to the terminating null that
    // c_str() guarantees. Source text holding a null character ends there.
    cachedShaderSource(nameOf(shader), 1, &text);
}

void WebGLRenderingContext::validateProgram(WebGLProgram* program)
{
    if (ready())
        cachedValidateProgram(nameOf(program));
}

// Name 0 is answered here with an empty result and no GL call, unlike getActiveUniform, which
// passes it on to GL.
WebGLActiveInfo WebGLRenderingContext::getActiveAttrib(WebGLProgram* program, GLuint index)
{
    const GLuint name = nameOf(program);
    if (name == 0 || !ready())
        return {};
    return readActiveInfo(name, index, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH);
}

WebGLActiveInfo WebGLRenderingContext::getActiveUniform(WebGLProgram* program, GLuint index)
{
    if (!ready())
        return {};
    return readActiveInfo(nameOf(program), index, GL_ACTIVE_UNIFORM_MAX_LENGTH);
}

// Shared by both getters above. maxLengthName does two jobs: it sizes the name buffer and selects
// whether attributes or uniforms are read, so only those two length enums fit. Callers check
// ready() first.
WebGLActiveInfo WebGLRenderingContext::readActiveInfo(GLuint program, GLuint index, GLenum maxLengthName)
{
    GLint maxLength = 0;
    cachedGetProgramiv(program, maxLengthName, &maxLength);
    // Covers both a refused query and a program with nothing active. The index is then never shown
    // to GL, so it raises no error for it.
    if (maxLength <= 0)
        return {};
    std::vector<GLchar> buffer(static_cast<size_t>(maxLength), '\0');
    GLsizei length = 0;
    // A real entry has a size of at least 1. If GL refuses the index, -1 is still here after the
    // call and the result is empty.
    GLint size = -1;
    GLenum type = 0;
    if (maxLengthName == GL_ACTIVE_ATTRIBUTE_MAX_LENGTH)
        cachedGetActiveAttrib(program, index, maxLength, &length, &size, &type, buffer.data());
    else
        cachedGetActiveUniform(program, index, maxLength, &length, &size, &type, buffer.data());
    if (size < 0)
        return {};
    length = std::clamp<GLsizei>(length, 0, maxLength);
    return WebGLActiveInfo { std::string(buffer.data(), static_cast<size_t>(length)), size, type };
}

// -1 is also GL's answer for an unknown name, so callers can't tell that from a context that isn't
// ready.
GLint WebGLRenderingContext::getAttribLocation(WebGLProgram* program, const std::string& name)
{
    return ready() ? cachedGetAttribLocation(nameOf(program), name.c_str()) : -1;
}

GLint WebGLRenderingContext::getUniformLocationRaw(WebGLProgram* program, const std::string& name)
{
    return ready() ? cachedGetUniformLocation(nameOf(program), name.c_str()) : -1;
}

std::string WebGLRenderingContext::getProgramInfoLog(WebGLProgram* program)
{
    if (!ready())
        return {};
    const GLuint name = nameOf(program);
    return readInfoLog([name](GLint* length) { cachedGetProgramiv(name, GL_INFO_LOG_LENGTH, length); },
        [name](GLsizei size, GLsizei* written, GLchar* log) { cachedGetProgramInfoLog(name, size, written, log); });
}

std::string WebGLRenderingContext::getShaderInfoLog(WebGLShader* shader)
{
    if (!ready())
        return {};
    const GLuint name = nameOf(shader);
    return readInfoLog([name](GLint* length) { cachedGetShaderiv(name, GL_INFO_LOG_LENGTH, length); },
        [name](GLsizei size, GLsizei* written, GLchar* log) { cachedGetShaderInfoLog(name, size, written, log); });
}

// -1 comes back both when the context isn't ready and when GL refuses the program or pname, since
// value is then left as it was.
GLint WebGLRenderingContext::getProgramParameter(WebGLProgram* program, GLenum pname)
{
    GLint value = -1;
    if (ready())
        cachedGetProgramiv(nameOf(program), pname, &value);
    return value;
}

GLint WebGLRenderingContext::getShaderParameter(WebGLShader* shader, GLenum pname)
{
    GLint value = -1;
    if (ready())
        cachedGetShaderiv(nameOf(shader), pname, &value);
    return value;
}

WebGLShaderPrecisionFormat WebGLRenderingContext::getShaderPrecisionFormat(GLenum shaderType, GLenum precisionType)
{
    WebGLShaderPrecisionFormat format;
    if (!ready())
        return format;
    // GL writes the range as a pair, so it goes through a local array and is split afterwards. A
    // refused query gives a range of 0 to 0.
    GLint range[2] = { 0, 0 };
    cachedGetShaderPrecisionFormat(shaderType, precisionType, range, &format.precision);
    format.rangeMin = range[0];
    format.rangeMax = range[1];
    return format;
}

std::string WebGLRenderingContext::getShaderSource(WebGLShader*) const
{
    // COMPAT: the source is not kept; scripts have always read "".
    return {};
}

// The uniform setters write to the program in use, not to one passed in. GL silently ignores
// location -1, so a location that wasn't found needs no check here.
void WebGLRenderingContext::uniform1f(GLint location, GLfloat x)
{
    if (ready())
        cachedUniform1f(location, x);
}

void WebGLRenderingContext::uniform2f(GLint location, GLfloat x, GLfloat y)
{
    if (ready())
        cachedUniform2f(location, x, y);
}

void WebGLRenderingContext::uniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z)
{
    if (ready())
        cachedUniform3f(location, x, y, z);
}

void WebGLRenderingContext::uniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w)
{
    if (ready())
        cachedUniform4f(location, x, y, z, w);
}

void WebGLRenderingContext::uniform1i(GLint location, GLint x)
{
    if (ready())
        cachedUniform1i(location, x);
}

void WebGLRenderingContext::uniform2i(GLint location, GLint x, GLint y)
{
    if (ready())
        cachedUniform2i(location, x, y);
}

void WebGLRenderingContext::uniform3i(GLint location, GLint x, GLint y, GLint z)
{
    if (ready())
        cachedUniform3i(location, x, y, z);
}

void WebGLRenderingContext::uniform4i(GLint location, GLint x, GLint y, GLint z, GLint w)
{
    if (ready())
        cachedUniform4i(location, x, y, z, w);
}

namespace {

// The count of whole N-element groups, for the array uniforms.
template <class T>
GLsizei groups(std::span<const T> values, size_t n)
{
    // Division drops an incomplete last group: 7 floats for a three-component uniform give 2
    // groups and the seventh is ignored. An empty span gives 0. The cap keeps the count from
    // turning negative in GLsizei.
    return static_cast<GLsizei>(std::min<size_t>(values.size() / n, static_cast<size_t>(INT32_MAX)));
}

} // namespace

void WebGLRenderingContext::uniform1fv(GLint location, std::span<const GLfloat> values)
{
    if (ready())
        cachedUniform1fv(location, groups(values, 1), values.data());
}

void WebGLRenderingContext::uniform2fv(GLint location, std::span<const GLfloat> values)
{
    if (ready())
        cachedUniform2fv(location, groups(values, 2), values.data());
}

void WebGLRenderingContext::uniform3fv(GLint location, std::span<const GLfloat> values)
{
    if (ready())
        cachedUniform3fv(location, groups(values, 3), values.data());
}

void WebGLRenderingContext::uniform4fv(GLint location, std::span<const GLfloat> values)
{
    if (ready())
        cachedUniform4fv(location, groups(values, 4), values.data());
}

void WebGLRenderingContext::uniform1iv(GLint location, std::span<const GLint> values)
{
    if (ready())
        cachedUniform1iv(location, groups(values, 1), values.data());
}

void WebGLRenderingContext::uniform2iv(GLint location, std::span<const GLint> values)
{
    if (ready())
        cachedUniform2iv(location, groups(values, 2), values.data());
}

void WebGLRenderingContext::uniform3iv(GLint location, std::span<const GLint> values)
{
    if (ready())
        cachedUniform3iv(location, groups(values, 3), values.data());
}

void WebGLRenderingContext::uniform4iv(GLint location, std::span<const GLint> values)
{
    if (ready())
        cachedUniform4iv(location, groups(values, 4), values.data());
}

// A group is a whole matrix, so n is columns times rows: 4 here, 9 and 16 in the two below. With 8
// floats the count is 2 matrices.
void WebGLRenderingContext::uniformMatrix2fv(GLint location, bool transpose, std::span<const GLfloat> values)
{
    if (ready())
        cachedUniformMatrix2fv(location, groups(values, 4), transpose ? GL_TRUE : GL_FALSE, values.data());
}

void WebGLRenderingContext::uniformMatrix3fv(GLint location, bool transpose, std::span<const GLfloat> values)
{
    if (ready())
        cachedUniformMatrix3fv(location, groups(values, 9), transpose ? GL_TRUE : GL_FALSE, values.data());
}

// With 32 floats the count is 2; with 15 it is 0, so GL reads nothing from the span. transpose is
// passed on unchanged, and GL ES 2 refuses GL_TRUE.
void WebGLRenderingContext::uniformMatrix4fv(GLint location, bool transpose, std::span<const GLfloat> values)
{
    if (ready())
        cachedUniformMatrix4fv(location, groups(values, 16), transpose ? GL_TRUE : GL_FALSE, values.data());
}

void WebGLRenderingContext::disableVertexAttribArray(GLuint index)
{
    if (ready())
        cachedDisableVertexAttribArray(index);
}

void WebGLRenderingContext::enableVertexAttribArray(GLuint index)
{
    if (ready())
        cachedEnableVertexAttribArray(index);
}

int64_t WebGLRenderingContext::getVertexAttribOffset(GLuint index, GLenum pname)
{
    // The engine set the pointer itself: the cache answers.
    if (pname != GL_VERTEX_ATTRIB_ARRAY_POINTER || !ready() || index >= stateCache().vertexAttribs.size())
        return 0;
    return static_cast<int64_t>(stateCache().vertexAttribs[index].offset);
}

// Sets the constant value used while the attribute's array is disabled. GL fills missing
// components from 0, 0, 0, 1, so vertexAttrib2f with 3 and 4 gives (3, 4, 0, 1).
void WebGLRenderingContext::vertexAttrib1f(GLuint index, GLfloat x)
{
    if (ready())
        cachedVertexAttrib1f(index, x);
}

void WebGLRenderingContext::vertexAttrib2f(GLuint index, GLfloat x, GLfloat y)
{
    if (ready())
        cachedVertexAttrib2f(index, x, y);
}

void WebGLRenderingContext::vertexAttrib3f(GLuint index, GLfloat x, GLfloat y, GLfloat z)
{
    if (ready())
        cachedVertexAttrib3f(index, x, y, z);
}

void WebGLRenderingContext::vertexAttrib4f(GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w)
{
    if (ready())
        cachedVertexAttrib4f(index, x, y, z, w);
}

// GL gets only a pointer and reads as many floats as the call's name says. In these four methods a
// shorter span is therefore dropped without a GL error, and extra values are ignored.
void WebGLRenderingContext::vertexAttrib1fv(GLuint index, std::span<const GLfloat> values)
{
    if (values.size() >= 1 && ready())
        cachedVertexAttrib1fv(index, values.data());
}

void WebGLRenderingContext::vertexAttrib2fv(GLuint index, std::span<const GLfloat> values)
{
    if (values.size() >= 2 && ready())
        cachedVertexAttrib2fv(index, values.data());
}

void WebGLRenderingContext::vertexAttrib3fv(GLuint index, std::span<const GLfloat> values)
{
    if (values.size() >= 3 && ready())
        cachedVertexAttrib3fv(index, values.data());
}

// A span of 3 floats does nothing here; one of 6 sets the attribute from its first 4.
void WebGLRenderingContext::vertexAttrib4fv(GLuint index, std::span<const GLfloat> values)
{
    if (values.size() >= 4 && ready())
        cachedVertexAttrib4fv(index, values.data());
}

// Passes the pointer to GL and keeps the attribute's cache record true to it. The record is saved
// before the call and put back if GL would have refused the arguments.
void WebGLRenderingContext::vertexAttribPointer(GLuint index, GLint size, GLenum type, bool normalized, GLsizei stride,
    int64_t offset)
{
    if (!ready())
        return;
    // Without an array buffer GL would read the offset as an address in
    // this process. Offset 0 is allowed: the attribute then has no buffer,
    // and a draw that reads it is refused (checkProgramAndAttributeBuffers).
    if (stateCache().arrayBuffer == 0 && offset != 0) {
        refuse("vertexAttribPointer", WebGLErrorCode::kInvalidOperation, "no array buffer bound");
        return;
    }
    std::vector<VertexAttribRecord>& records = stateCache().vertexAttribs;
    // An index past the cached records has nothing to save or restore, but the call still goes to
    // GL.
    const bool known = index < records.size();
    // A copy, not a reference: the cached call may overwrite the record, and the old values would
    // be lost with it.
    const VertexAttribRecord previous = known ? records[index] : VertexAttribRecord {};
    cachedVertexAttribPointer(index, size, type, normalized ? GL_TRUE : GL_FALSE, stride,
        reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
    // GL refuses these without changing the attribute, so the draw checks
    // must keep reading what it still uses.
    const bool accepted = size >= 1 && size <= 4 && isAttribType(type) && stride >= 0;
    // A call with size 5 and GL_FLOAT is refused by GL, so the saved record returns. With size 3,
    // GL_FLOAT and stride 0 the new record stays.
    if (known && !accepted)
        records[index] = previous;
}

} // namespace ostrel
