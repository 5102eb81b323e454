/*
 * Feeds WebGLExtensionSupport hand-written GL extension strings and compares what it then offers
 * to scripts, without creating a GL context. One test goes from the GL list to the supported
 * names, the other from a script's name to a kind. Both walk tables with EXPECT, so a failing row
 * does not stop the later ones.
 */
#include "engine/render/webgl/WebGLExtensionSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

TEST(WebGLExtensionSupportTest, SupportedNamesFollowTheGLListInDetectionOrder)
{
    struct Row {
        const char* glList;
        std::vector<std::string> expected;
    };
    // The result follows the class's own order, not the list's: the third string names ETC1 last,
    // yet it is expected first. The same string shows that GL_OES_texture_float_linear must not
    // count as GL_OES_texture_float.
    const Row rows[] = {
        { nullptr, {} },
        { "", {} },
        // Whole names only; the last name needs no blank after it.
        { "GL_OES_standard_derivatives GL_OES_texture_float_linear GL_OES_compressed_ETC1_RGB8_texture",
            { "WEBGL_compressed_texture_etc1", "OES_standard_derivatives" } },
        { "GL_OES_texture_float GL_IMG_texture_compression_pvrtc  GL_OES_standard_derivatives",
            { "WEBGL_compressed_texture_pvrtc", "OES_texture_float", "OES_standard_derivatives" } },
        { "GL_OES_standard_derivativesX GL_XOES_texture_float", {} },
    };
    for (const Row& row : rows) {
        const WebGLExtensionSupport support(row.glList);
        EXPECT_EQ(support.supportedNames(), row.expected) << (row.glList ? row.glList : "(null)");
    }
    const WebGLExtensionSupport support("GL_A GL_B");
    EXPECT_TRUE(support.hasGLExtension("GL_B"));
    // "GL_" begins both listed names but is not one itself, so a plain substring search would fail
    // here.
    EXPECT_FALSE(support.hasGLExtension("GL_"));
}

TEST(WebGLExtensionSupportTest, ScriptNamesLoseOneVendorPrefixAndUnsupportedNamesGiveKind29)
{
    // This GL offers just two extensions, so OES_standard_derivatives below has to be refused even
    // though the first test shows that the class knows it.
    const WebGLExtensionSupport support("GL_IMG_texture_compression_pvrtc GL_OES_texture_float");
    struct Row {
        const char* scriptName;
        WebGLExtensionKind kind;
    };
    const Row rows[] = {
        { "WEBGL_compressed_texture_pvrtc", WebGLExtensionKind::kCompressedTexturePVRTC },
        { "WEBKIT_WEBGL_compressed_texture_pvrtc", WebGLExtensionKind::kCompressedTexturePVRTC },
        { "MOZ_OES_texture_float", WebGLExtensionKind::kTextureFloat },
        { "OP_OES_texture_float", WebGLExtensionKind::kTextureFloat },
        // Only the first prefix goes.
        { "MOZ_WEBKIT_OES_texture_float", WebGLExtensionKind::kUnsupported },
        // Known but not offered by this GL, and unknown.
        { "OES_standard_derivatives", WebGLExtensionKind::kUnsupported },
        { "WEBGL_lose_context", WebGLExtensionKind::kUnsupported },
        { "oes_texture_float", WebGLExtensionKind::kUnsupported },
    };
    for (const Row& row : rows)
        EXPECT_EQ(support.kindFor(row.scriptName), row.kind) << row.scriptName;
}

} // namespace
} // namespace ostrel
