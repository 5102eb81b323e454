/*
 * Holds a copy of GL state for each context, so that it can be read without asking the driver. One
 * cache is current at a time; the record methods write what was set into it and make no GL calls
 * themselves. Switching through makeCurrent can first hand both caches to restore. Texture units
 * keep two parallel entries for each target, a GL name and a counted reference to a WebGLTexture.
 * A cache must be built with its GL context current, since the constructor reads the unit count
 * from GL.
 */
#include "engine/render/gl/GLStateCache.h"

#include "engine/render/gl/WebGLTexture.h"

#include <algorithm>

namespace ostrel {
namespace {

// Not owned: whoever holds the cache destroys it, and the destructor then clears this pointer.
GLStateCache* g_current = nullptr;

// A capability's position here is its index in a cache's capabilities array, as both
// capabilityIndex and capabilityAt assume.
constexpr std::array<GLenum, GLStateCache::kCapabilityCount> kCapabilities {
    GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_DITHER, GL_POLYGON_OFFSET_FILL,
    GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_COVERAGE, GL_SCISSOR_TEST, GL_STENCIL_TEST,
};

// The position of a target is its slot in both the names and the textures of a unit.
constexpr std::array<GLenum, kTextureTargetSlots> kTextureTargets {
    GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, kGLTexture3D, kGLTexture2DArray,
};

int capabilityIndex(GLenum cap)
{
    for (int i = 0; i < GLStateCache::kCapabilityCount; ++i) {
        if (kCapabilities[static_cast<size_t>(i)] == cap)
            return i;
    }
    return -1;
}

// Which of the two face records a face name addresses.
// Calls update on the stencil state of each face that `face` names (front,
// back or both); other values name none.
template <typename Update>
void forEachStencilFace(std::array<StencilFaceState, 2>& stencil, GLenum face, Update update)
{
    if (face == GL_FRONT || face == GL_FRONT_AND_BACK)
        update(stencil[0]);
    if (face == GL_BACK || face == GL_FRONT_AND_BACK)
        update(stencil[1]);
}


} // namespace

void TextureRef::reset(WebGLTexture* texture)
{
    if (texture == m_texture)
        return;
    // The new texture is retained and stored before the old one is released, so if that release
    // destroys the old texture, this reference no longer points at it.
    if (texture)
        texture->addRef();
    WebGLTexture* old = m_texture;
    m_texture = texture;
    if (old)
        old->release();
}

GLenum cubeFaceToCubeMap(GLenum target)
{
    // The six face enums are consecutive, so a range test covers them. Faces are used for uploads,
    // but a binding belongs to the whole cube map.
    if (target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z)
        return GL_TEXTURE_CUBE_MAP;
    return target;
}

int textureTargetSlot(GLenum target)
{
    for (int i = 0; i < kTextureTargetSlots; ++i) {
        if (kTextureTargets[static_cast<size_t>(i)] == target)
            return i;
    }
    return -1;
}

GLStateCache::GLStateCache()
{
    // Without a current context glGetIntegerv writes nothing; starting from 0
    // keeps the count defined (and then 1) instead of reading garbage.
    GLint count = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &count);
    unitCount = std::max(count, 1);
    units = std::vector<TextureUnitRecord>(static_cast<size_t>(unitCount));
}

GLStateCache::~GLStateCache()
{
    if (g_current == this)
        g_current = nullptr;
}

// Throws away the attribute records held so far and starts again with default ones, so it belongs
// before any attribute is recorded. It needs a current GL context; without one the count is 0 and
// the list empty.
void GLStateCache::readVertexAttribCount()
{
    GLint count = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &count);
    vertexAttribCount = std::max(count, 0);
    vertexAttribs.assign(static_cast<size_t>(vertexAttribCount), VertexAttribRecord());
}

GLStateCache* GLStateCache::current()
{
    return g_current;
}

void GLStateCache::makeCurrent(GLStateCache* cache, bool restoreState)
{
    if (cache == g_current)
        return;
    // Runs before the pointer moves, so restore sees the outgoing cache, possibly null, as the
    // current one. Without restoreState only the pointer changes.
    if (restoreState && cache)
        restore(*cache, g_current);
    g_current = cache;
}

// The index is not checked: it must lie between 0 and kCapabilityCount - 1.
GLenum GLStateCache::capabilityAt(int index)
{
    return kCapabilities[static_cast<size_t>(index)];
}

GLuint GLStateCache::boundTexture(GLint unit, GLenum target)
{
    if (!g_current)
        return 0;
    // Accepts a unit either as a plain index or as a GL_TEXTURE enum. GL_TEXTURE0 is 33984, so
    // 33986 becomes 2, while a plain 2 stays as it is.
    if (unit >= static_cast<GLint>(GL_TEXTURE0))
        unit -= static_cast<GLint>(GL_TEXTURE0);
    const int slot = textureTargetSlot(cubeFaceToCubeMap(target));
    if (slot < 0 || unit < 0 || unit >= g_current->unitCount)
        return 0;
    return g_current->units[static_cast<size_t>(unit)].names[static_cast<size_t>(slot)];
}

// Stores the name alone and leaves the unit's texture reference untouched. A cube face has no slot
// here and is ignored, unlike in boundTexture.
void GLStateCache::recordTextureName(GLenum target, GLuint name)
{
    const int slot = textureTargetSlot(target);
    if (slot < 0 || activeUnit < 0 || activeUnit >= unitCount)
        return;
    units[static_cast<size_t>(activeUnit)].names[static_cast<size_t>(slot)] = name;
}

void GLStateCache::recordTextureBinding(GLenum target, WebGLTexture* texture)
{
    const int slot = textureTargetSlot(target);
    if (slot < 0 || activeUnit < 0 || activeUnit >= unitCount)
        return;
    TextureUnitRecord& record = units[static_cast<size_t>(activeUnit)];
    record.textures[static_cast<size_t>(slot)].reset(texture);
    record.names[static_cast<size_t>(slot)] = texture ? texture->name() : 0;
}

void GLStateCache::forgetTexture(WebGLTexture* texture)
{
    if (!texture)
        return;
    // One texture can be bound to several units, so the search goes on after a match.
    for (TextureUnitRecord& record : units) {
        for (TextureRef& ref : record.textures) {
            if (ref.get() == texture)
                ref.reset(nullptr);
        }
    }
}

void GLStateCache::recordCapability(GLenum cap, bool enabled)
{
    const int index = capabilityIndex(cap);
    if (index >= 0)
        capabilities[static_cast<size_t>(index)] = enabled;
}

bool GLStateCache::capability(GLenum cap) const
{
    // False can mean disabled or not recorded at all; keepsCapability tells the two apart.
    const int index = capabilityIndex(cap);
    return index >= 0 && capabilities[static_cast<size_t>(index)];
}

bool GLStateCache::keepsCapability(GLenum cap)
{
    return capabilityIndex(cap) >= 0;
}

void GLStateCache::recordStencilFunc(GLenum face, GLenum func, GLint ref, GLuint mask)
{
    forEachStencilFace(stencil, face, [&](StencilFaceState& state) {
        state.func = func;
        state.ref = ref;
        state.valueMask = mask;
    });
}

void GLStateCache::recordStencilOp(GLenum face, GLenum fail, GLenum depthFail, GLenum pass)
{
    forEachStencilFace(stencil, face, [&](StencilFaceState& state) {
        state.fail = fail;
        state.depthFail = depthFail;
        state.pass = pass;
    });
}

void GLStateCache::recordStencilWriteMask(GLenum face, GLuint mask)
{
    // The write mask is separate from the valueMask of recordStencilFunc, which applies to the
    // comparison only.
    forEachStencilFace(stencil, face, [&](StencilFaceState& state) { state.writeMask = mask; });
}

} // namespace ostrel
