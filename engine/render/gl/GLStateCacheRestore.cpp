/*
 * Brings GL from the state one cache describes to the state another describes. restore() is the
 * entry point and calls one helper per group of state; each helper that compares takes the
 * previous cache as a pointer, where null means nothing can be skipped. The calls are bare GL
 * calls, so neither cache is written while they run, and both must still describe their contexts
 * when restore() starts. The buffer bindings come before the vertex attributes, which depend on
 * them.
 */
#include "engine/render/gl/GLStateCache.h"

#include <algorithm>
#include <cmath>

// Re-applying a cache's state to GL, for contexts that share one underlying
// GL context. Only differences are re-applied, except the bindings, program,
// scissor and viewport, which always are.

namespace ostrel {
namespace {

// Indexed by slot, so the order must match the names array of TextureUnitRecord and
// textureTargetSlot().
constexpr std::array<GLenum, kTextureTargetSlots> kTargets {
    GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, kGLTexture3D, kGLTexture2DArray,
};

// Clear colours are compared as 8-bit values, so differences too small to change a byte cause no
// GL call. For example 0.5 gives 127.5 and rounds to 128, and 0.501 gives 127.755 and also 128, so
// the two count as equal. The clamp keeps the product within 0 to 255 before the cast.
uint8_t colorByte(GLfloat value)
{
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Binds the unit's non-zero names unless each equals the previous cache's
// name or is 0. Returns whether the unit was made active.
bool restoreUnit(const GLStateCache& next, const GLStateCache* previous, int index)
{
    const TextureUnitRecord& record = next.unit(index);
    bool changed = false;
    for (int slot = 0; slot < kTextureTargetSlots; ++slot) {
        const GLuint name = record.names[static_cast<size_t>(slot)];
        // The previous cache may have fewer units than this one, so the index is checked before
        // its record is read; a unit it lacks counts as different.
        const bool same = previous && index < previous->unitCount && previous->unit(index).names[static_cast<size_t>(slot)] == name;
        if (name != 0 && !same)
            changed = true;
    }
    // Leaving before glActiveTexture keeps unchanged units free of GL calls, and the false result
    // tells restoreTextures() that the active unit did not move.
    if (!changed)
        return false;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(index));
    for (int slot = 0; slot < kTextureTargetSlots; ++slot) {
        if (record.names[static_cast<size_t>(slot)] != 0)
            glBindTexture(kTargets[static_cast<size_t>(slot)], record.names[static_cast<size_t>(slot)]);
    }
    return true;
}

void restoreTextures(const GLStateCache& next, const GLStateCache* previous)
{
    // Follows the unit that is really active in GL while the loop moves it. Without a previous
    // cache it starts at -1, which matches no unit, so the final glActiveTexture is sent.
    GLint lastActive = previous ? previous->activeUnit : -1;
    // highestUnit starts at 1 even when unitCount is 1, so the smaller bound keeps the loop inside
    // the units vector: min(1, 1 - 1) visits unit 0 only.
    const int last = std::min(next.highestUnit, next.unitCount - 1);
    for (int index = 0; index <= last; ++index) {
        if (restoreUnit(next, previous, index))
            lastActive = index;
    }
    // Rebinding may have left another unit active. If both caches record unit 0 but unit 2 was
    // rebound, lastActive is 2 and unit 0 has to be selected again.
    if (lastActive != next.activeUnit)
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(next.activeUnit));
}

void restoreCapabilities(const GLStateCache& next, const GLStateCache* previous)
{
    // The flags are matched by index, so capabilityAt() must list the capabilities in the same
    // order as the array.
    for (int i = 0; i < GLStateCache::kCapabilityCount; ++i) {
        const bool on = next.capabilities[static_cast<size_t>(i)];
        if (previous && previous->capabilities[static_cast<size_t>(i)] == on)
            continue;
        if (on)
            glEnable(GLStateCache::capabilityAt(i));
        else
            glDisable(GLStateCache::capabilityAt(i));
    }
}

void restoreBlendAndStencil(const GLStateCache& next, const GLStateCache* previous)
{
    // One call sets all four factors, so a difference in any of them sends the whole set.
    if (!previous || previous->blendSrcRGB != next.blendSrcRGB || previous->blendDstRGB != next.blendDstRGB
        || previous->blendSrcAlpha != next.blendSrcAlpha || previous->blendDstAlpha != next.blendDstAlpha)
        glBlendFuncSeparate(next.blendSrcRGB, next.blendDstRGB, next.blendSrcAlpha, next.blendDstAlpha);
    // Function, write mask and operations are compared separately for each face, so a change to
    // the back face alone leaves the front face untouched.
    constexpr GLenum kFaces[2] = { GL_FRONT, GL_BACK };
    for (size_t face = 0; face < 2; ++face) {
        const StencilFaceState& n = next.stencil[face];
        const StencilFaceState* p = previous ? &previous->stencil[face] : nullptr;
        if (!p || p->func != n.func || p->ref != n.ref || p->valueMask != n.valueMask)
            glStencilFuncSeparate(kFaces[face], n.func, n.ref, n.valueMask);
    }
    for (size_t face = 0; face < 2; ++face) {
        if (!previous || previous->stencil[face].writeMask != next.stencil[face].writeMask)
            glStencilMaskSeparate(kFaces[face], next.stencil[face].writeMask);
    }
    for (size_t face = 0; face < 2; ++face) {
        const StencilFaceState& n = next.stencil[face];
        const StencilFaceState* p = previous ? &previous->stencil[face] : nullptr;
        if (!p || p->fail != n.fail || p->depthFail != n.depthFail || p->pass != n.pass)
            glStencilOpSeparate(kFaces[face], n.fail, n.depthFail, n.pass);
    }
}

void restoreClearAndMask(const GLStateCache& next, const GLStateCache* previous)
{
    bool clearDiffers = !previous;
    // The test of previous in the loop condition keeps a null cache from being read; clearDiffers
    // is already true in that case.
    for (size_t i = 0; previous && i < 4; ++i)
        clearDiffers |= colorByte(previous->clearColor[i]) != colorByte(next.clearColor[i]);
    if (clearDiffers)
        glClearColor(next.clearColor[0], next.clearColor[1], next.clearColor[2], next.clearColor[3]);
    if (!previous || previous->colorMask != next.colorMask)
        glColorMask(next.colorMask[0], next.colorMask[1], next.colorMask[2], next.colorMask[3]);
    // A rectangle whose size was never recorded has width and height -1. It is skipped, because GL
    // rejects negative sizes with GL_INVALID_VALUE.
    if (next.scissor.known())
        glScissor(next.scissor.x, next.scissor.y, next.scissor.width, next.scissor.height);
    if (next.viewport.known())
        glViewport(next.viewport.x, next.viewport.y, next.viewport.width, next.viewport.height);
}

void restoreFacesAndAlignment(const GLStateCache& next, const GLStateCache* previous)
{
    if (!previous || previous->cullFace != next.cullFace)
        glCullFace(next.cullFace);
    if (!previous || previous->frontFace != next.frontFace)
        glFrontFace(next.frontFace);
    if (!previous || previous->packAlignment != next.packAlignment)
        glPixelStorei(GL_PACK_ALIGNMENT, next.packAlignment);
    if (!previous || previous->unpackAlignment != next.unpackAlignment)
        glPixelStorei(GL_UNPACK_ALIGNMENT, next.unpackAlignment);
}

// Enabled attributes are sent again without comparison, while a disabled one costs a call only
// when the previous cache had it enabled.
void restoreVertexAttribs(const GLStateCache& next, const GLStateCache* previous)
{
    for (GLint i = 0; i < next.vertexAttribCount; ++i) {
        const VertexAttribRecord& record = next.vertexAttribs[static_cast<size_t>(i)];
        if (record.enabled) {
            glEnableVertexAttribArray(static_cast<GLuint>(i));
            glVertexAttribPointer(static_cast<GLuint>(i), record.size, record.type, record.normalized ? GL_TRUE : GL_FALSE,
                record.stride, reinterpret_cast<const void*>(static_cast<uintptr_t>(record.offset)));
            continue;
        }
        // The previous cache may hold fewer attribute records, so the index is checked against its
        // own count first.
        const bool wasEnabled = previous && i < previous->vertexAttribCount && previous->vertexAttribs[static_cast<size_t>(i)].enabled;
        if (wasEnabled)
            glDisableVertexAttribArray(static_cast<GLuint>(i));
    }
}

} // namespace

void GLStateCache::restore(const GLStateCache& next, const GLStateCache* previous)
{
    // Has to precede restoreVertexAttribs(): glVertexAttribPointer takes the buffer bound to
    // GL_ARRAY_BUFFER at the moment of the call.
    glBindBuffer(GL_ARRAY_BUFFER, next.arrayBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, next.elementArrayBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, next.framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, next.renderbuffer);
    restoreTextures(next, previous);
    glUseProgram(next.program);
    restoreCapabilities(next, previous);
    restoreBlendAndStencil(next, previous);
    restoreClearAndMask(next, previous);
    restoreFacesAndAlignment(next, previous);
    restoreVertexAttribs(next, previous);
}

} // namespace ostrel
