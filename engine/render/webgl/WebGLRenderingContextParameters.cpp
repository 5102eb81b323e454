// getParameter: each name answers in the kind scripts expect. Limits and
// most state come from GL; the viewport, the unpack flags, the texture limit
// and the bound objects come from what the engine recorded.

#include "engine/render/webgl/WebGLRenderingContext.h"

#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLContext.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <array>
#include <optional>

namespace ostrel {

namespace {

using ParameterKind = WebGLParameter::Kind;

// The lists choose both the GL query and the kind of the answer. The GLenum casts give every
// element one type, which std::array needs to deduce its own and contains() needs to accept it.
constexpr std::array kFloatNames { GLenum(GL_LINE_WIDTH), GLenum(GL_DEPTH_CLEAR_VALUE), GLenum(GL_POLYGON_OFFSET_UNITS),
    GLenum(GL_POLYGON_OFFSET_FACTOR), GLenum(GL_SAMPLE_COVERAGE_VALUE) };

constexpr std::array kBoolNames { GLenum(GL_CULL_FACE), GLenum(GL_DEPTH_TEST), GLenum(GL_DEPTH_WRITEMASK),
    GLenum(GL_STENCIL_TEST), GLenum(GL_DITHER), GLenum(GL_BLEND), GLenum(GL_SCISSOR_TEST),
    GLenum(GL_POLYGON_OFFSET_FILL), GLenum(GL_SAMPLE_COVERAGE_INVERT) };

// Enums and bit masks, which must not come out negative although they are read through a signed
// query.
constexpr std::array kUintNames { GLenum(GL_CULL_FACE_MODE), GLenum(GL_FRONT_FACE), GLenum(GL_DEPTH_FUNC),
    GLenum(GL_STENCIL_FUNC), GLenum(GL_STENCIL_VALUE_MASK), GLenum(GL_STENCIL_FAIL),
    GLenum(GL_STENCIL_PASS_DEPTH_FAIL), GLenum(GL_STENCIL_PASS_DEPTH_PASS), GLenum(GL_STENCIL_WRITEMASK),
    GLenum(GL_BLEND_EQUATION_RGB), GLenum(GL_BLEND_EQUATION_ALPHA), GLenum(GL_BLEND_SRC_RGB),
    GLenum(GL_BLEND_DST_RGB), GLenum(GL_BLEND_SRC_ALPHA), GLenum(GL_BLEND_DST_ALPHA), GLenum(GL_STENCIL_BACK_FUNC),
    GLenum(GL_STENCIL_BACK_FAIL), GLenum(GL_STENCIL_BACK_PASS_DEPTH_FAIL), GLenum(GL_STENCIL_BACK_PASS_DEPTH_PASS),
    GLenum(GL_STENCIL_BACK_VALUE_MASK), GLenum(GL_STENCIL_BACK_WRITEMASK), GLenum(GL_ACTIVE_TEXTURE),
    GLenum(GL_GENERATE_MIPMAP_HINT), GLenum(GL_IMPLEMENTATION_COLOR_READ_TYPE),
    GLenum(GL_IMPLEMENTATION_COLOR_READ_FORMAT), WebGLRenderingContext::kUnpackColorspaceConversion };

// Shares its query with kUintNames but keeps the sign. A name in both lists would be answered as
// unsigned, since only kUintNames is asked about that.
constexpr std::array kIntNames { GLenum(GL_STENCIL_CLEAR_VALUE), GLenum(GL_STENCIL_REF), GLenum(GL_STENCIL_BACK_REF),
    GLenum(GL_UNPACK_ALIGNMENT), GLenum(GL_PACK_ALIGNMENT), GLenum(GL_SUBPIXEL_BITS), GLenum(GL_RED_BITS),
    GLenum(GL_GREEN_BITS), GLenum(GL_BLUE_BITS), GLenum(GL_ALPHA_BITS), GLenum(GL_DEPTH_BITS),
    GLenum(GL_STENCIL_BITS), GLenum(GL_SAMPLE_BUFFERS), GLenum(GL_SAMPLES), GLenum(GL_MAX_VERTEX_ATTRIBS),
    GLenum(GL_MAX_TEXTURE_IMAGE_UNITS), GLenum(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS),
    GLenum(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), GLenum(GL_MAX_VERTEX_UNIFORM_VECTORS),
    GLenum(GL_MAX_VARYING_VECTORS), GLenum(GL_MAX_FRAGMENT_UNIFORM_VECTORS), GLenum(GL_MAX_CUBE_MAP_TEXTURE_SIZE),
    GLenum(GL_MAX_RENDERBUFFER_SIZE) };

template <size_t N>
bool contains(const std::array<GLenum, N>& names, GLenum pname)
{
    return std::find(names.begin(), names.end(), pname) != names.end();
}

WebGLParameter number(double value)
{
    WebGLParameter p;
    p.kind = ParameterKind::kNumber;
    p.number = value;
    return p;
}

WebGLParameter boolean(bool value)
{
    WebGLParameter p;
    p.kind = ParameterKind::kBoolean;
    p.boolean = value;
    return p;
}

WebGLParameter text(const char* prefix, const GLubyte* value)
{
    WebGLParameter p;
    p.kind = ParameterKind::kText;
    // A null string from GL becomes empty text, because building a std::string from a null pointer
    // is undefined.
    p.text = std::string(prefix) + (value ? reinterpret_cast<const char*>(value) : "");
    return p;
}

// One vector of doubles serves every array kind, since a double holds any 32-bit integer or float
// exactly; kind tells which typed array the script gets.
WebGLParameter array(ParameterKind kind, std::vector<double> elements)
{
    WebGLParameter p;
    p.kind = kind;
    p.elements = std::move(elements);
    return p;
}

WebGLParameter object(ScriptObject* value)
{
    WebGLParameter p;
    // Nothing bound has to reach the script as null, so a null pointer gets a kind of its own.
    p.kind = value ? ParameterKind::kObject : ParameterKind::kNull;
    p.object = value;
    return p;
}

// GL writes as many values as the name has, whatever count says, so this suits names with at most
// four values, and count may not pass 4 either. The zeroed array makes a failed query answer
// zeros.
WebGLParameter integers(GLenum pname, size_t count)
{
    std::array<GLint, 4> values {};
    cachedGetIntegerv(pname, values.data());
    return array(ParameterKind::kInt32Array, std::vector<double>(values.begin(), values.begin() + static_cast<long>(count)));
}

WebGLParameter floats(GLenum pname, size_t count)
{
    std::array<GLfloat, 4> values {};
    cachedGetFloatv(pname, values.data());
    return array(ParameterKind::kFloat32Array, std::vector<double>(values.begin(), values.begin() + static_cast<long>(count)));
}

WebGLParameter compressedFormats()
{
    GLint count = 0;
    cachedGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &count);
    // A negative count would turn into a huge size in the cast, so it is raised to 0 first.
    std::vector<GLint> formats(static_cast<size_t>(std::max(count, 0)));
    if (!formats.empty())
        cachedGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
    std::vector<double> elements;
    // Formats are enums, so each goes through GLuint to stay non-negative as a double.
    for (GLint format : formats)
        elements.push_back(static_cast<double>(static_cast<GLuint>(format)));
    return array(ParameterKind::kUint32Array, std::move(elements));
}

// The names answered by a plain GL query.
std::optional<WebGLParameter> queriedParameter(GLenum pname)
{
    // The lists are tried before the switch, which is left with names that give several values or
    // text.
    if (contains(kFloatNames, pname)) {
        GLfloat value = 0;
        cachedGetFloatv(pname, &value);
        return number(value);
    }
    if (contains(kBoolNames, pname)) {
        GLboolean value = GL_FALSE;
        cachedGetBooleanv(pname, &value);
        return boolean(value == GL_TRUE);
    }
    if (contains(kUintNames, pname) || contains(kIntNames, pname)) {
        GLint value = 0;
        cachedGetIntegerv(pname, &value);
        // The screen's colour storage is BGRA where GL allows it, and GL then
        // offers BGRA reads of it; WebGL reads no BGRA, and its RGBA reads
        // give the same values, as they did from RGBA storage.
        if (pname == GL_IMPLEMENTATION_COLOR_READ_FORMAT && value == GL_BGRA_EXT)
            value = GL_RGBA;
        const bool isUnsigned = contains(kUintNames, pname);
        // A full stencil mask shows why the sign matters: GL's 0xFFFFFFFF arrives as -1 in a GLint
        // and is answered as 4294967295, whereas a value from kIntNames keeps its sign.
        return number(isUnsigned ? static_cast<double>(static_cast<GLuint>(value)) : static_cast<double>(value));
    }
    switch (pname) {
    case GL_SCISSOR_BOX:
        return integers(pname, 4);
    case GL_MAX_VIEWPORT_DIMS:
        return integers(pname, 2);
    case GL_DEPTH_RANGE:
    case GL_ALIASED_POINT_SIZE_RANGE:
    case GL_ALIASED_LINE_WIDTH_RANGE:
        return floats(pname, 2);
    case GL_COLOR_CLEAR_VALUE:
    case GL_BLEND_COLOR:
        return floats(pname, 4);
    // Four booleans are answered as bytes of 1 or 0, so a mask that blocks only alpha gives 1, 1,
    // 1, 0.
    case GL_COLOR_WRITEMASK: {
        std::array<GLboolean, 4> mask {};
        cachedGetBooleanv(pname, mask.data());
        std::vector<double> elements;
        for (GLboolean on : mask)
            elements.push_back(on == GL_TRUE ? 1 : 0);
        return array(ParameterKind::kUint8Array, std::move(elements));
    }
    case GL_COMPRESSED_TEXTURE_FORMATS:
        return compressedFormats();
    case GL_VENDOR:
    case GL_RENDERER:
    case GL_SHADING_LANGUAGE_VERSION:
        return text("", cachedGetString(pname));
    default:
        // Tells getParameter to look in the engine's own records. A name answered above never gets
        // there, so it must not be added here if the recorded value is the one to return.
        return std::nullopt;
    }
}

} // namespace

WebGLParameter WebGLRenderingContext::getParameter(GLenum pname)
{
    if (!ready())
        return {};
    // Handled before the plain queries because GL's string has to be wrapped: "OpenGL ES 2.0"
    // becomes "WebGL 1.0 (OpenGL ES 2.0)". text() adds only a prefix, so the closing bracket
    // follows separately.
    if (pname == GL_VERSION) {
        WebGLParameter version = text("WebGL 1.0 (", cachedGetString(GL_VERSION));
        version.text += ")";
        return version;
    }
    if (std::optional<WebGLParameter> queried = queriedParameter(pname))
        return *queried;
    const GLStateCache& cache = stateCache();
    switch (pname) {
    case GL_MAX_TEXTURE_SIZE:
        // The same recorded limit that texImage2DRaw warns about and toTempFilePathSync refuses to
        // pass.
        return number(m_maxTextureSize);
    case GL_VIEWPORT:
        return array(ParameterKind::kInt32Array,
            { double(cache.viewport.x), double(cache.viewport.y), double(cache.viewport.width),
                double(cache.viewport.height) });
    // GL ES has no such state: flipping and premultiplying are done on the pixels before an
    // upload, so only the context's own flags can answer.
    case kUnpackFlipY:
        return boolean(m_unpackFlipY);
    case kUnpackPremultiplyAlpha:
        return boolean(m_unpackPremultiplyAlpha);
    // Scripts expect the very object they bound, while GL could give only its name, so the answer
    // comes from the context's references. After bindBuffer with null it is still the previous
    // buffer, as that call keeps the binding.
    case GL_ARRAY_BUFFER_BINDING:
        return object(m_arrayBuffer.get());
    case GL_ELEMENT_ARRAY_BUFFER_BINDING:
        return object(m_elementArrayBuffer.get());
    case GL_CURRENT_PROGRAM:
        return object(m_currentProgram.get());
    case GL_FRAMEBUFFER_BINDING:
        return object(m_framebuffer.get());
    case GL_RENDERBUFFER_BINDING:
        return object(m_renderbuffer.get());
    case GL_TEXTURE_BINDING_2D:
    case GL_TEXTURE_BINDING_CUBE_MAP: {
        // Each unit keeps one slot per texture target, so the answer depends on the active unit as
        // well as the name asked for.
        const GLenum target = pname == GL_TEXTURE_BINDING_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
        const int slot = textureTargetSlot(target);
        const GLint unit = cache.activeUnit;
        // Both indexes are checked before use, the sign first, because a negative value cast to
        // size_t would turn huge. If units held 8 entries, an active unit of 8 would answer null.
        if (slot < 0 || unit < 0 || static_cast<size_t>(unit) >= cache.units.size())
            return object(nullptr);
        return object(cache.units[static_cast<size_t>(unit)].textures[static_cast<size_t>(slot)].get());
    }
    default:
        // An unknown name gives the same default parameter as a context that is not ready, and no
        // error is noted here.
        return {};
    }
}

} // namespace ostrel
