#pragma once

#include <GLES2/gl2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrel {

class WebGLTexture;

// Texture targets the cache keeps per unit, in slot order. 3D and 2D-array
// are ES 3 targets; their names are only recorded.
constexpr GLenum kGLTexture3D = 0x806F;
constexpr GLenum kGLTexture2DArray = 0x8C1A;
constexpr int kTextureTargetSlots = 4;

// A counted reference to a WebGL texture bound on a unit; null for none.
class TextureRef {
public:
    TextureRef() = default;
    ~TextureRef() { reset(nullptr); }
    TextureRef(const TextureRef&) = delete;
    TextureRef& operator=(const TextureRef&) = delete;

    void reset(WebGLTexture* texture);
    WebGLTexture* get() const { return m_texture; }

private:
    WebGLTexture* m_texture = nullptr;
};

struct TextureUnitRecord {
    // TEXTURE_2D, TEXTURE_CUBE_MAP, TEXTURE_3D, TEXTURE_2D_ARRAY.
    std::array<GLuint, kTextureTargetSlots> names {};
    std::array<TextureRef, kTextureTargetSlots> textures;
};

struct VertexAttribRecord {
    bool enabled = false;
    GLint size = 4;
    GLenum type = GL_FLOAT;
    bool normalized = false;
    GLsizei stride = 0;
    uint64_t offset = 0;
    // The array buffer bound at the last pointer call (0: none, so the
    // offset is a client address); cleared when that buffer is deleted.
    GLuint buffer = 0;
};

// Per face: index 0 front, 1 back.
struct StencilFaceState {
    GLenum func = GL_ALWAYS;
    GLint ref = 0;
    GLuint valueMask = 0xFFFFFFFFu;
    GLuint writeMask = 0xFFFFFFFFu;
    GLenum fail = GL_KEEP;
    GLenum depthFail = GL_KEEP;
    GLenum pass = GL_KEEP;
};

struct GLRect {
    GLint x = 0;
    GLint y = 0;
    GLsizei width = -1; // below 0: not known
    GLsizei height = -1;
    bool known() const { return width >= 0 && height >= 0; }
};

// The GL state that engine code set on one GL context, recorded by the cached
// call wrappers (GLCalls.h) so that readers ask the cache instead of GL. One
// cache is current at a time: the one of the context made current last.
//
// A record: its fields are public so the wrappers and readers reach them
// directly; only the wrappers and the record functions below write them.
// State set with bare GL calls is not seen.
//
// Thread: main thread only. Owned by its GL context.
class GLStateCache {
public:
    // GL must be current: reads the texture-unit count. Without a current
    // context the count reads as 1.
    GLStateCache();
    // Leaves no current cache when this one was current; releases every
    // texture reference.
    ~GLStateCache();
    GLStateCache(const GLStateCache&) = delete;
    GLStateCache& operator=(const GLStateCache&) = delete;

    // Reads GL_MAX_VERTEX_ATTRIBS and makes that many default attribute
    // records. GL must be current.
    void readVertexAttribCount();

    static GLStateCache* current();
    // Makes `cache` current. Nothing when it already is; with `restore`, its
    // whole state is first re-applied to GL against the previous cache.
    static void makeCurrent(GLStateCache* cache, bool restore);
    // Re-applies `next`'s state to GL, skipping what equals `previous`
    // (which may be null: then everything counts as changed).
    static void restore(const GLStateCache& next, const GLStateCache* previous);

    // The name recorded in the current cache for `target` on `unit` (an index
    // or GL_TEXTUREi). Cube faces count as the cube map; other targets and a
    // missing cache give 0.
    static GLuint boundTexture(GLint unit, GLenum target);

    // Records `name` for `target` on the active unit (the four kept targets
    // only).
    void recordTextureName(GLenum target, GLuint name);
    // Like recordTextureName, and holds a counted reference to the texture
    // (released when replaced). Null records name 0.
    void recordTextureBinding(GLenum target, WebGLTexture* texture);
    // Drops every reference to the texture; the recorded names stay.
    void forgetTexture(WebGLTexture* texture);
    // Records an enable flag of the nine kept capabilities; others: nothing.
    void recordCapability(GLenum cap, bool enabled);
    // The recorded flag; false for capabilities the cache does not keep.
    bool capability(GLenum cap) const;
    // Whether `cap` is one of the nine capabilities the cache keeps.
    static bool keepsCapability(GLenum cap);
    // Records stencil function / operations for GL_FRONT, GL_BACK or
    // GL_FRONT_AND_BACK; other faces record nothing.
    void recordStencilFunc(GLenum face, GLenum func, GLint ref, GLuint mask);
    void recordStencilOp(GLenum face, GLenum fail, GLenum depthFail, GLenum pass);
    void recordStencilWriteMask(GLenum face, GLuint mask);

    const TextureUnitRecord& unit(int index) const { return units[static_cast<std::size_t>(index)]; }

    static constexpr int kCapabilityCount = 9;
    // The capability kept at `index` (0 BLEND … 8 STENCIL_TEST).
    static GLenum capabilityAt(int index);

    GLint highestUnit = 1;
    GLint activeUnit = 0;
    GLuint arrayBuffer = 0;
    GLuint elementArrayBuffer = 0;
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    GLuint program = 0;
    // BLEND, CULL_FACE, DEPTH_TEST, DITHER, POLYGON_OFFSET_FILL,
    // SAMPLE_ALPHA_TO_COVERAGE, SAMPLE_COVERAGE, SCISSOR_TEST, STENCIL_TEST.
    std::array<bool, kCapabilityCount> capabilities { false, false, false, true, false, false, false, false, false };
    GLenum blendSrcRGB = GL_ONE;
    GLenum blendSrcAlpha = GL_ONE;
    GLenum blendDstRGB = GL_ZERO;
    GLenum blendDstAlpha = GL_ZERO;
    std::array<StencilFaceState, 2> stencil {};
    std::array<GLfloat, 4> clearColor { 0, 0, 0, 0 };
    std::array<bool, 4> colorMask { true, true, true, true };
    GLRect scissor;
    GLRect viewport;
    GLint vertexAttribCount = 0;
    std::vector<VertexAttribRecord> vertexAttribs;
    GLenum cullFace = GL_BACK;
    GLenum frontFace = GL_CCW;
    GLint packAlignment = 4;
    GLint unpackAlignment = 4;
    GLint unitCount = 1;
    std::vector<TextureUnitRecord> units;
};

// A cube-map face target becomes GL_TEXTURE_CUBE_MAP; others are unchanged.
GLenum cubeFaceToCubeMap(GLenum target);

// The unit's slot for one of the four kept texture targets, or -1 for any
// other target (cube faces included: map them with cubeFaceToCubeMap first).
int textureTargetSlot(GLenum target);

} // namespace ostrel
