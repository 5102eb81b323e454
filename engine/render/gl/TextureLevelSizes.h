#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <optional>

namespace ostrel {

// The size of a texture level as the engine defined it.
struct TextureLevelSize {
    int32_t width = 0;
    int32_t height = 0;
};

// The size of every texture level that engine code defined through the
// cached calls (texImage2D, copyTexImage2D, compressedTexImage2D and
// generateMipmap), by texture name, target (cube faces apart) and level.
// All GL contexts share one set of texture names, so one record serves them
// all.
//
// GL keeps these sizes too, but a driver may check a sub-image against them
// in 32-bit arithmetic, where an offset near 2^31 plus the width wraps round
// to a small number and passes; the copy then writes far outside the level.
// So every sub-image rectangle is checked here, in 64 bits, before GL sees
// it (the cached wrappers in GLCalls.h do it; WebGL asks first so that it
// can report the refusal to the page).
//
// The texture a call acts on is the one the current GL state cache records
// for the target on its active unit. A level the engine does not know (made
// with bare GL, or while no cache was current) is checked only so far that
// no sum can wrap; GL checks the rest.
//
// Thread: main thread only.
class TextureLevelSizes {
public:
    // Records the level of the texture bound to `target` (TEXTURE_2D or a
    // cube face) as width × height. Negative sizes and levels outside
    // 0…kMaxLevel, which GL refuses (keeping the level as it was), record
    // nothing. A definition GL refuses for another reason (a size past its
    // limit, a bad format) is recorded all the same; the record may then be
    // larger than the level, which only leaves the exact check to GL: no
    // recorded size passes 2^31 − 1, so no sum checked against it can wrap.
    static void recordBound(GLenum target, GLint level, GLsizei width, GLsizei height);
    // After generateMipmap on `target` (TEXTURE_2D or TEXTURE_CUBE_MAP):
    // records the chain below each face's level 0, halving down to 1 × 1.
    static void recordMipmapsOfBound(GLenum target);
    // Forgets every level of the texture name (deleted, or newly generated
    // and so holding nothing yet).
    static void forget(GLuint texture);

    // The recorded size of the level of the texture bound to `target`, or
    // nothing when the engine does not know it.
    static std::optional<TextureLevelSize> boundLevelSize(GLenum target, GLint level);

    // Whether the rectangle at (x, y) of width × height lies inside the level
    // of the texture bound to `target`: no negative offset or size, and the
    // far edges, computed in 64 bits, within the recorded size (within 2^31 − 1
    // when the size is not known).
    [[nodiscard]] static bool subImageFits(GLenum target, GLint level, int64_t x, int64_t y, int64_t width,
        int64_t height);
    // Whether a copy's source rectangle can be clipped to the framebuffer in
    // 32-bit arithmetic: neither corner, computed in 64 bits, leaves the
    // range of a GLint (the most negative value included, which cannot be
    // negated). A source partly or wholly outside the framebuffer is fine.
    [[nodiscard]] static bool sourceRectFits(int64_t x, int64_t y, int64_t width, int64_t height);

    // The highest level recorded; GL has fewer levels than this for any
    // texture size it accepts.
    static constexpr GLint kMaxLevel = 31;
};

} // namespace ostrel
