/*
 * Keeps a table from texture name to level sizes and answers from it whether a rectangle fits. The
 * record calls find the name through the current state cache, so they must run while the texture
 * is still bound on the active unit; without a current cache they record nothing. Queries take the
 * same path, and an unrecorded level falls back to the GLint range as its limit. The table
 * outlives bindings, so a name that is deleted or handed out again must go through forget, or old
 * sizes would answer for the new texture.
 */
#include "engine/render/gl/TextureLevelSizes.h"

#include "engine/render/gl/GLStateCache.h"

#include <algorithm>
#include <limits>
#include <span>
#include <unordered_map>
#include <vector>

namespace ostrel {

namespace {

struct LevelRecord {
    GLenum target = 0;
    GLint level = 0;
    TextureLevelSize size;
};

// Per texture name, its recorded levels (a handful: at most kMaxLevel + 1
// per face).
std::unordered_map<GLuint, std::vector<LevelRecord>>& levelRecords()
{
    static std::unordered_map<GLuint, std::vector<LevelRecord>> records;
    return records;
}

bool isImageTarget(GLenum target)
{
    // GL numbers the six cube faces consecutively from positive X to negative Z, so a range test
    // covers them. GL_TEXTURE_CUBE_MAP itself is refused, as sizes belong to single faces.
    return target == GL_TEXTURE_2D
        || (target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z);
}

// The texture name bound for `target` on the active unit of the current
// cache; nothing without a current cache.
std::optional<GLuint> boundTextureName(GLenum target)
{
    const GLStateCache* cache = GLStateCache::current();
    if (!cache)
        return std::nullopt;
    return GLStateCache::boundTexture(cache->activeUnit, target);
}

void storeLevel(GLuint name, GLenum target, GLint level, TextureLevelSize size)
{
    // Redefining a level overwrites its record, so there is never more than one per target and
    // level, and levelSizeOf can stop at its first match.
    std::vector<LevelRecord>& levels = levelRecords()[name];
    for (LevelRecord& record : levels) {
        if (record.target == target && record.level == level) {
            record.size = size;
            return;
        }
    }
    levels.push_back(LevelRecord { target, level, size });
}

void forgetLevelsAbove(GLuint name, GLenum target, GLint level)
{
    const auto found = levelRecords().find(name);
    if (found == levelRecords().end())
        return;
    std::erase_if(found->second,
        [&](const LevelRecord& record) { return record.target == target && record.level > level; });
}

std::optional<TextureLevelSize> levelSizeOf(GLuint name, GLenum target, GLint level)
{
    const auto found = levelRecords().find(name);
    if (found == levelRecords().end())
        return std::nullopt;
    for (const LevelRecord& record : found->second) {
        if (record.target == target && record.level == level)
            return record.size;
    }
    return std::nullopt;
}

constexpr int64_t kGLIntMax = std::numeric_limits<GLint>::max();
constexpr int64_t kGLIntMin = std::numeric_limits<GLint>::min();

} // namespace

void TextureLevelSizes::recordBound(GLenum target, GLint level, GLsizei width, GLsizei height)
{
    if (!isImageTarget(target) || level < 0 || level > kMaxLevel || width < 0 || height < 0)
        return;
    if (const std::optional<GLuint> name = boundTextureName(target))
        storeLevel(*name, target, level, TextureLevelSize { width, height });
}

void TextureLevelSizes::recordMipmapsOfBound(GLenum target)
{
    if (target != GL_TEXTURE_2D && target != GL_TEXTURE_CUBE_MAP)
        return;
    const std::optional<GLuint> name = boundTextureName(target);
    if (!name)
        return;
    static constexpr GLenum kPlane[] = { GL_TEXTURE_2D };
    static constexpr GLenum kCubeFaces[] = { GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
        GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
        GL_TEXTURE_CUBE_MAP_NEGATIVE_Z };
    const std::span<const GLenum> faces = target == GL_TEXTURE_2D ? std::span<const GLenum>(kPlane)
                                                                  : std::span<const GLenum>(kCubeFaces);
    for (const GLenum face : faces) {
        // Without a known base the chain is not known either.
        forgetLevelsAbove(*name, face, 0);
        const std::optional<TextureLevelSize> base = levelSizeOf(*name, face, 0);
        if (!base)
            continue;
        TextureLevelSize size = *base;
        for (GLint level = 1; level <= kMaxLevel && (size.width > 1 || size.height > 1); ++level) {
            // Each side halves rounding down but stays at least 1: a 10 × 3 base gives 5 × 1, 2 ×
            // 1 and 1 × 1 at levels 1 to 3.
            size = TextureLevelSize { std::max(size.width / 2, 1), std::max(size.height / 2, 1) };
            storeLevel(*name, face, level, size);
        }
    }
}

void TextureLevelSizes::forget(GLuint texture)
{
    levelRecords().erase(texture);
}

std::optional<TextureLevelSize> TextureLevelSizes::boundLevelSize(GLenum target, GLint level)
{
    const std::optional<GLuint> name = boundTextureName(target);
    if (!name || !isImageTarget(target))
        return std::nullopt;
    return levelSizeOf(*name, target, level);
}

bool TextureLevelSizes::subImageFits(GLenum target, GLint level, int64_t x, int64_t y, int64_t width,
    int64_t height)
{
    // Refused first, since a negative offset could otherwise pass: -8 + 16 is within a width of
    // 64.
    if (x < 0 || y < 0 || width < 0 || height < 0)
        return false;
    const std::optional<TextureLevelSize> size = boundLevelSize(target, level);
    const int64_t right = size ? size->width : kGLIntMax;
    const int64_t bottom = size ? size->height : kGLIntMax;
    // With no recorded size, x = 2147483640 and width 16 give 2147483656, past the limit of
    // 2147483647, and are refused; in 32 bits the sum would wrap to a negative number. A rectangle
    // ending exactly on the edge fits.
    return x + width <= right && y + height <= bottom;
}

bool TextureLevelSizes::sourceRectFits(int64_t x, int64_t y, int64_t width, int64_t height)
{
    // x = 2147483600 with width 100 is refused, while x = -10 with width 100 passes, as only the
    // range of the corners counts here.
    return x > kGLIntMin && y > kGLIntMin && x + width <= kGLIntMax && y + height <= kGLIntMax;
}

} // namespace ostrel
