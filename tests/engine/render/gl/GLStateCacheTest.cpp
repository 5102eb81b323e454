/*
 * Checks the cache of GL state against real GL: which values a new cache starts with, what the
 * cached calls and record functions write into it, and what a restore from one cache to another
 * sends to GL. Most tests change state through the cached functions on the fixture's screen
 * context and then compare two answers, the cache's fields and GL's own. The restore test instead
 * fills two caches by hand and changes GL with raw calls, so that cache and GL disagree on
 * purpose. Each test gets a fresh screen context from the fixture, but the steps inside a test
 * build on one another.
 */
#include "engine/render/gl/RenderTestSupport.h"

#include "engine/render/gl/GLStateCache.h"
#include "engine/render/gl/WebGLTexture.h"

#include <functional>

namespace ostrel::test {
namespace {

// Reads one integer of GL state. The variable starts at 0, so a query that writes nothing answers
// 0. Use it only for names with a single value: a query such as the viewport writes four and would
// run past the variable. The restore test changes GL with raw calls and expects to see them here,
// so the answer has to come from GL and not from a cache.
GLint glInteger(GLenum pname)
{
    GLint value = 0;
    cachedGetIntegerv(pname, &value);
    return value;
}

// Asks GL itself, so a capability recorded wrongly in the cache shows up as a difference.
bool glEnabled(GLenum cap)
{
    return glIsEnabled(cap) == GL_TRUE;
}

using GLStateCacheTest = ScreenFixture;

// The cache is built while the fixture's context is current, so its limits can be compared with
// what that context reports. The other expected values are the defaults GL gives a new context.
TEST_F(GLStateCacheTest, NewCacheHoldsGLsInitialState)
{
    GLStateCache cache;
    EXPECT_EQ(cache.unitCount, glInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS));
    EXPECT_EQ(cache.units.size(), static_cast<size_t>(cache.unitCount));
    EXPECT_EQ(cache.highestUnit, 1);
    // GL starts with every capability off except dithering, so the expected value is true for
    // GL_DITHER alone.
    for (int i = 0; i < GLStateCache::kCapabilityCount; ++i) {
        const GLenum cap = GLStateCache::capabilityAt(i);
        EXPECT_EQ(cache.capability(cap), cap == GL_DITHER) << std::hex << cap;
    }
    EXPECT_EQ(cache.blendSrcRGB, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(cache.blendDstAlpha, static_cast<GLenum>(GL_ZERO));
    EXPECT_EQ(cache.stencil[1].func, static_cast<GLenum>(GL_ALWAYS));
    EXPECT_EQ(cache.stencil[0].valueMask, 0xFFFFFFFFu);
    EXPECT_EQ(cache.stencil[1].pass, static_cast<GLenum>(GL_KEEP));
    // GL sets the first viewport and scissor box from the size of the surface a context is first
    // made current with. There is no constant to start from, so both rectangles begin as unknown.
    EXPECT_FALSE(cache.viewport.known());
    EXPECT_FALSE(cache.scissor.known());
    // The attribute records are filled in a second step. Before readVertexAttribCount the count is
    // 0, and code that indexes vertexAttribs has to call it first.
    EXPECT_EQ(cache.vertexAttribCount, 0);
    cache.readVertexAttribCount();
    EXPECT_EQ(cache.vertexAttribCount, glInteger(GL_MAX_VERTEX_ATTRIBS));
    ASSERT_FALSE(cache.vertexAttribs.empty());
    EXPECT_EQ(cache.vertexAttribs[0].size, 4);
    EXPECT_EQ(cache.vertexAttribs[0].type, static_cast<GLenum>(GL_FLOAT));
}

// Without a current GL context the query writes nothing; the count must not
// come from an unset variable.
TEST_F(GLStateCacheTest, CacheMadeWithoutCurrentGLHasOneUnit)
{
    // With no context current the constructor's limit query has nothing to answer it, and the
    // cache has to fall back to one unit with one matching record.
    ASSERT_TRUE(gl::GLContextEGL::setCurrentContext(nullptr));
    GLStateCache cache;
    EXPECT_EQ(cache.unitCount, 1);
    EXPECT_EQ(cache.units.size(), 1u);
    // The context is put back before the test ends, because the fixture still has to tear its
    // screen down.
    m_screen->makeCurrent();
    ASSERT_TRUE(gl::GLContextEGL::setCurrentContext(m_screen->eaglContext()));
}

// Each wrapper issues its call (GL agrees afterwards) and records it.
TEST_F(GLStateCacheTest, WrappersIssueTheCallAndRecordIt)
{
    // A reference to the live cache and not a copy, so each row's lambda sees what the calls
    // before it recorded.
    const GLStateCache& c = m_screen->stateCache();
    const GLuint buffer = cachedGenBuffer();
    const GLuint texture = cachedGenTexture();
    // One step of the sequence: the call to make, whether the cache then holds the new state, and
    // whether GL does. The name is printed when a check fails.
    struct Row {
        const char* name;
        std::function<void()> call;
        std::function<bool()> recorded;
        std::function<bool()> inGL;
    };
    // The rows run in order and depend on the ones before. Deleting the buffer clears two bindings
    // because the first two rows made them. Selecting unit 5 and then unit 2 leaves highestUnit at
    // 5, and the cube map then lands on unit 2, where names[1] is the cube map and names[0] the 2D
    // texture. The stencil rows count on index 0 being the front face and index 1 the back.
    // Inserting or moving a row can change what later rows should expect.
    const Row rows[] = {
        { "bindBuffer array", [&] { cachedBindBuffer(GL_ARRAY_BUFFER, buffer); }, [&] { return c.arrayBuffer == buffer; },
            [&] { return glInteger(GL_ARRAY_BUFFER_BINDING) == GLint(buffer); } },
        { "bindBuffer element", [&] { cachedBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer); }, [&] { return c.elementArrayBuffer == buffer; },
            [&] { return glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING) == GLint(buffer); } },
        { "deleteBuffer clears both", [&] { cachedDeleteBuffer(buffer); }, [&] { return c.arrayBuffer == 0 && c.elementArrayBuffer == 0; },
            [&] { return glInteger(GL_ARRAY_BUFFER_BINDING) == 0; } },
        { "activeTexture", [&] { cachedActiveTexture(GL_TEXTURE5); }, [&] { return c.activeUnit == 5 && c.highestUnit == 5; },
            [&] { return glInteger(GL_ACTIVE_TEXTURE) == GL_TEXTURE5; } },
        { "activeTexture lower keeps highest", [&] { cachedActiveTexture(GL_TEXTURE2); }, [&] { return c.activeUnit == 2 && c.highestUnit == 5; },
            [&] { return glInteger(GL_ACTIVE_TEXTURE) == GL_TEXTURE2; } },
        { "bindTexture cube map", [&] { cachedBindTexture(GL_TEXTURE_CUBE_MAP, texture); },
            [&] { return c.unit(2).names[1] == texture && c.unit(2).names[0] == 0; },
            [&] { return glInteger(GL_TEXTURE_BINDING_CUBE_MAP) == GLint(texture); } },
        { "enable", [&] { cachedEnable(GL_STENCIL_TEST); }, [&] { return c.capability(GL_STENCIL_TEST); }, [&] { return glEnabled(GL_STENCIL_TEST); } },
        { "disable dither", [&] { cachedDisable(GL_DITHER); }, [&] { return !c.capability(GL_DITHER); }, [&] { return !glEnabled(GL_DITHER); } },
        { "blendFunc", [&] { cachedBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); },
            [&] { return c.blendSrcRGB == GL_SRC_ALPHA && c.blendSrcAlpha == GL_SRC_ALPHA && c.blendDstRGB == GL_ONE_MINUS_SRC_ALPHA && c.blendDstAlpha == GL_ONE_MINUS_SRC_ALPHA; },
            [&] { return glInteger(GL_BLEND_DST_ALPHA) == GL_ONE_MINUS_SRC_ALPHA; } },
        { "blendFuncSeparate", [&] { cachedBlendFuncSeparate(GL_ONE, GL_ZERO, GL_DST_ALPHA, GL_ONE); },
            [&] { return c.blendSrcRGB == GL_ONE && c.blendDstRGB == GL_ZERO && c.blendSrcAlpha == GL_DST_ALPHA && c.blendDstAlpha == GL_ONE; },
            [&] { return glInteger(GL_BLEND_SRC_ALPHA) == GL_DST_ALPHA; } },
        { "pixelStorei unpack", [&] { cachedPixelStorei(GL_UNPACK_ALIGNMENT, 8); }, [&] { return c.unpackAlignment == 8 && c.packAlignment == 4; },
            [&] { return glInteger(GL_UNPACK_ALIGNMENT) == 8; } },
        { "pixelStorei other name", [&] { cachedPixelStorei(GL_UNPACK_ALIGNMENT + 1, 2); }, [&] { return c.unpackAlignment == 8 && c.packAlignment == 4; },
            [&] { return cachedGetError() == GL_INVALID_ENUM; } },
        { "stencilFunc", [&] { cachedStencilFunc(GL_LESS, 3, 0x0F); },
            [&] { return c.stencil[0].func == GL_LESS && c.stencil[1].ref == 3 && c.stencil[1].valueMask == 0x0Fu; },
            [&] { return glInteger(GL_STENCIL_BACK_FUNC) == GL_LESS; } },
        { "stencilMaskSeparate back", [&] { cachedStencilMaskSeparate(GL_BACK, 0x3); }, [&] { return c.stencil[1].writeMask == 3u && c.stencil[0].writeMask == 0xFFFFFFFFu; },
            [&] { return glInteger(GL_STENCIL_BACK_WRITEMASK) == 3; } },
        { "stencilOpSeparate front", [&] { cachedStencilOpSeparate(GL_FRONT, GL_ZERO, GL_INCR, GL_REPLACE); },
            [&] { return c.stencil[0].pass == GL_REPLACE && c.stencil[1].pass == GL_KEEP; },
            [&] { return glInteger(GL_STENCIL_PASS_DEPTH_PASS) == GL_REPLACE; } },
        { "colorMask", [&] { cachedColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE); }, [&] { return c.colorMask == std::array<bool, 4> { true, false, true, false }; },
            [] { GLboolean m[4]; glGetBooleanv(GL_COLOR_WRITEMASK, m); return m[1] == GL_FALSE && m[2] == GL_TRUE; } },
        { "clearColor", [&] { cachedClearColor(0.25f, 0.5f, 0.75f, 1); }, [&] { return c.clearColor[2] == 0.75f; },
            [] { GLfloat v[4]; glGetFloatv(GL_COLOR_CLEAR_VALUE, v); return v[0] == 0.25f; } },
        { "scissor", [&] { cachedScissor(1, 2, 3, 4); }, [&] { return c.scissor.y == 2 && c.scissor.height == 4; },
            [] { GLint v[4]; glGetIntegerv(GL_SCISSOR_BOX, v); return v[2] == 3; } },
        { "cullFace and frontFace", [&] { cachedCullFace(GL_FRONT); cachedFrontFace(GL_CW); }, [&] { return c.cullFace == GL_FRONT && c.frontFace == GL_CW; },
            [&] { return glInteger(GL_FRONT_FACE) == GL_CW; } },
        { "vertex attribute", [&] { cachedEnableVertexAttribArray(1); cachedVertexAttribPointer(1, 2, GL_SHORT, GL_TRUE, 12, reinterpret_cast<const void*>(8)); },
            [&] { const auto& a = c.vertexAttribs[1]; return a.enabled && a.size == 2 && a.type == GL_SHORT && a.normalized && a.stride == 12 && a.offset == 8u; },
            [] { GLint v = 0; glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &v); return v == 1; } },
        { "useProgram 0", [&] { cachedUseProgram(0); }, [&] { return c.program == 0; }, [&] { return glInteger(GL_CURRENT_PROGRAM) == 0; } },
    };
    // An error left over from before the table would otherwise be blamed on the first row.
    ASSERT_EQ(cachedGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (const Row& row : rows) {
        row.call();
        EXPECT_TRUE(row.recorded()) << row.name;
        EXPECT_TRUE(row.inGL()) << row.name;
        // Reading the error also clears it, so the order of the checks matters. The row with the
        // invalid pixel store name takes its expected GL_INVALID_ENUM in its own inGL check, and
        // by this line the flag is clear again.
        EXPECT_EQ(cachedGetError(), static_cast<GLenum>(GL_NO_ERROR)) << row.name;
    }
    cachedDeleteTexture(texture);
}

// Valid units run from 0 to unitCount - 1, so GL_TEXTURE0 + unitCount is the first one past the
// end. The call is still passed on and GL raises the error, but the cache keeps unit 3, which is
// also the unit GL keeps after a rejected call.
TEST_F(GLStateCacheTest, ActiveTextureBeyondTheUnitsIsIssuedButNotRecorded)
{
    GLStateCache& c = m_screen->stateCache();
    cachedActiveTexture(GL_TEXTURE3);
    cachedActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(c.unitCount));
    EXPECT_EQ(cachedGetError(), static_cast<GLenum>(GL_INVALID_ENUM)) << "the call reached GL";
    EXPECT_EQ(c.activeUnit, 3);
    EXPECT_EQ(c.highestUnit, 3);
}

// The lookup takes a unit as a plain index or as a GL_TEXTURE enum, and treats a cube map face as
// the cube map. A unit with nothing bound, a target that is not recorded and a unit far out of
// range all answer 0.
TEST_F(GLStateCacheTest, BoundTextureAnswersFromTheCurrentCache)
{
    const GLuint flat = cachedGenTexture();
    const GLuint cube = cachedGenTexture();
    cachedActiveTexture(GL_TEXTURE1);
    cachedBindTexture(GL_TEXTURE_2D, flat);
    cachedBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    struct Row {
        GLint unit;
        GLenum target;
        GLuint expected;
    };
    // The first two rows name the same unit: GL_TEXTURE1 is GL_TEXTURE0 + 1, so it has to give the
    // same answer as index 1.
    const Row rows[] = {
        { 1, GL_TEXTURE_2D, flat },
        { GL_TEXTURE1, GL_TEXTURE_2D, flat },
        { 1, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, cube },
        { 1, GL_TEXTURE_CUBE_MAP, cube },
        { 0, GL_TEXTURE_2D, 0 },
        { 1, GL_RENDERBUFFER, 0 },
        { 100000, GL_TEXTURE_2D, 0 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(GLStateCache::boundTexture(row.unit, row.target), row.expected) << row.unit << " " << std::hex << row.target;
    EXPECT_EQ(cubeFaceToCubeMap(GL_TEXTURE_CUBE_MAP_POSITIVE_X), static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(cubeFaceToCubeMap(GL_TEXTURE_2D), static_cast<GLenum>(GL_TEXTURE_2D));
    // A face is not a target the cache records by itself.
    m_screen->stateCache().recordTextureName(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 99);
    // The name 99 was recorded under a face target and has to be dropped, so the cube map's own
    // name is still there.
    EXPECT_EQ(GLStateCache::boundTexture(1, GL_TEXTURE_CUBE_MAP), cube);
    cachedDeleteTexture(flat);
    cachedDeleteTexture(cube);
}

// Follows the reference counts of two textures through binding, forgetting, unbinding and release.
// A new texture starts with one reference, held by this test, and each unit that records it adds
// one.
TEST_F(GLStateCacheTest, CacheHoldsCountedReferencesToWebGLTextures)
{
    GLStateCache& c = m_screen->stateCache();
    auto* texture = new WebGLTexture(cachedGenTexture());
    auto* other = new WebGLTexture(cachedGenTexture());
    cachedActiveTexture(GL_TEXTURE0);
    // The binding is recorded for the unit that is active at the time, so cachedActiveTexture has
    // to come first.
    c.recordTextureBinding(GL_TEXTURE_2D, texture);
    cachedActiveTexture(GL_TEXTURE3);
    c.recordTextureBinding(GL_TEXTURE_2D, texture);
    c.recordTextureBinding(GL_TEXTURE_CUBE_MAP, other);
    // One reference from the test and one each from units 0 and 3 make three.
    EXPECT_EQ(texture->refCount(), 3);
    EXPECT_EQ(c.unit(3).names[0], texture->name());

    // Forgetting drops the references of all units at once but leaves the recorded GL names, since
    // the names describe what GL has bound. The other texture on unit 3 is not touched.
    c.forgetTexture(texture);
    EXPECT_EQ(texture->refCount(), 1);
    EXPECT_EQ(c.unit(0).textures[0].get(), nullptr);
    EXPECT_EQ(c.unit(0).names[0], texture->name()) << "the names stay";
    EXPECT_EQ(c.unit(3).names[0], texture->name());
    EXPECT_EQ(c.unit(3).textures[1].get(), other);

    // Recording null releases the unit's reference and sets the name to 0, unlike forgetTexture,
    // which keeps the name.
    c.recordTextureBinding(GL_TEXTURE_CUBE_MAP, nullptr);
    EXPECT_EQ(other->refCount(), 1);
    EXPECT_EQ(c.unit(3).names[1], 0u);
    // Takes a second reference to the other texture, which brings its count from 1 to 2. The
    // release further down then leaves 1, the cache's own.
    c.recordTextureBinding(GL_TEXTURE_2D, other);
    // The name has to be read before the release on the next line, which gives up the last
    // reference.
    cachedDeleteTexture(texture->name());
    texture->release();
    // The cache's reference keeps `other` alive until the cache goes.
    other->release();
    // Reading the object after the test has released it is valid only because the cache still
    // holds its reference.
    EXPECT_EQ(c.unit(3).textures[0].get(), other);
    EXPECT_EQ(other->refCount(), 1);
}

// Two caches on one GL context, as for contexts that share one: restoring
// re-applies what differs and skips what is the same, so state set behind
// the caches' backs survives where both caches agree.
TEST_F(GLStateCacheTest, RestoreReappliesOnlyWhatDiffers)
{
    GLStateCache older;
    GLStateCache newer;
    // A new cache has no attribute records, so without these calls the write to vertexAttribs[2]
    // below would be out of range.
    older.readVertexAttribCount();
    newer.readVertexAttribCount();
    const GLuint seven = cachedGenTexture();
    const GLuint eight = cachedGenTexture();
    const GLuint nine = cachedGenTexture();
    // The fields are set directly and not through cachedActiveTexture, so highestUnit is raised by
    // hand as well, to cover units 1 to 3.
    older.activeUnit = 2;
    older.highestUnit = 3;
    older.units[2].names[0] = seven;
    older.units[1].names[0] = eight;
    newer.highestUnit = 3;
    newer.units[1].names[0] = eight; // the same as before: skipped
    newer.units[3].names[0] = nine;
    newer.capabilities[0] = true; // BLEND on
    older.vertexAttribs[2].enabled = true;
    newer.viewport = GLRect { 1, 2, 30, 40 };
    newer.clearColor = { 0.5f, 0, 0, 1 };

    // GL as the older cache plus changes no cache knows about.
    glActiveTexture(GL_TEXTURE2);
    // Unit 2 and attribute 2 now match the older cache. Unit 1 is emptied although both caches say
    // eight, and face culling is on although both say off. Those two changes show whether the
    // restore left alone what the caches agree on.
    glBindTexture(GL_TEXTURE_2D, seven);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_CULL_FACE);
    glEnableVertexAttribArray(2);

    GLStateCache::restore(newer, &older);

    // The probes use raw calls to pick a unit, so looking at GL does not change any cache.
    glActiveTexture(GL_TEXTURE2);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), GLint(seven)) << "0 in the newer cache leaves unit 2 bound";
    glActiveTexture(GL_TEXTURE1);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), 0) << "an unchanged unit is skipped";
    glActiveTexture(GL_TEXTURE3);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), GLint(nine));
    glActiveTexture(GL_TEXTURE0);
    EXPECT_TRUE(glEnabled(GL_BLEND));
    EXPECT_TRUE(glEnabled(GL_CULL_FACE)) << "an unchanged capability is skipped";
    // Starts at 1, so a query that wrote nothing would fail the check for 0.
    GLint enabled = 1;
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0) << "enabled before, disabled now";
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Element 2 of the viewport is its width, 30 in the newer cache.
    EXPECT_EQ(viewport[2], 30);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.5f);

    // The active unit ends where the newer cache has it.
    GLStateCache::restore(newer, &older);
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(cachedGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (GLuint name : { seven, eight, nine })
        cachedDeleteTexture(name);
}

// Index 0 holds the front face and index 1 the back. Recording for one face leaves the other at
// its default, and GL_FRONT_AND_BACK writes both.
TEST_F(GLStateCacheTest, StencilRecordsFollowTheFace)
{
    GLStateCache& c = m_screen->stateCache();
    recordStencilFunc(GL_BACK, GL_EQUAL, 1, 2);
    recordStencilOp(GL_FRONT, GL_ZERO, GL_ZERO, GL_INVERT);
    // GL_FRONT is 0x0404, so adding 7 gives 0x040B, which is neither GL_BACK (0x0405) nor
    // GL_FRONT_AND_BACK (0x0408). The call has to leave both records as they are.
    recordStencilFunc(GL_FRONT + 7, GL_NEVER, 5, 5); // not a face
    EXPECT_EQ(c.stencil[1].func, static_cast<GLenum>(GL_EQUAL));
    EXPECT_EQ(c.stencil[0].func, static_cast<GLenum>(GL_ALWAYS));
    EXPECT_EQ(c.stencil[0].pass, static_cast<GLenum>(GL_INVERT));
    EXPECT_EQ(c.stencil[1].pass, static_cast<GLenum>(GL_KEEP));
    recordStencilFunc(GL_FRONT_AND_BACK, GL_GREATER, 4, 4);
    EXPECT_EQ(c.stencil[0].ref, 4);
    EXPECT_EQ(c.stencil[1].ref, 4);
}

} // namespace
} // namespace ostrel::test
