/*
 * Works out which WebGL extensions a context can offer and which kind a requested name means. The
 * constructor splits the GL list into names, then keeps the known extensions whose GL name is
 * present, in a set for lookup and a vector for ordered listing. kindFor strips a vendor prefix,
 * tests that set and takes the kind from the same table.
 */
#include "engine/render/webgl/WebGLExtensionSupport.h"

#include <array>

namespace ostrel {

namespace {

struct KnownExtension {
    const char* glName;
    const char* webglName;
    WebGLExtensionKind kind;
};

// In detection order: getSupportedExtensions lists them so.
constexpr std::array<KnownExtension, 4> kKnownExtensions { {
    { "GL_IMG_texture_compression_pvrtc", "WEBGL_compressed_texture_pvrtc", WebGLExtensionKind::kCompressedTexturePVRTC },
    { "GL_OES_compressed_ETC1_RGB8_texture", "WEBGL_compressed_texture_etc1", WebGLExtensionKind::kCompressedTextureETC1 },
    { "GL_OES_texture_float", "OES_texture_float", WebGLExtensionKind::kTextureFloat },
    { "GL_OES_standard_derivatives", "OES_standard_derivatives", WebGLExtensionKind::kStandardDerivatives },
} };

constexpr std::array<std::string_view, 3> kVendorPrefixes { "MOZ_", "OP_", "WEBKIT_" };

} // namespace

WebGLExtensionSupport::WebGLExtensionSupport(const char* glExtensions)
{
    if (glExtensions) {
        std::string_view list(glExtensions);
        while (!list.empty()) {
            const size_t blank = list.find(' ');
            const std::string_view name = list.substr(0, blank);
            // Doubled or leading blanks produce empty names, which are not recorded.
            if (!name.empty())
                m_glNames.emplace(name);
            // The last name has no blank after it, and substr has already taken the whole rest.
            // Without this break, npos + 1 would wrap to 0, nothing would be removed and the loop
            // would not end.
            if (blank == std::string_view::npos)
                break;
            list.remove_prefix(blank + 1);
        }
    }
    for (const KnownExtension& known : kKnownExtensions) {
        if (!hasGLExtension(known.glName))
            continue;
        m_supportedSet.emplace(known.webglName);
        m_supported.emplace_back(known.webglName);
    }
}

std::string_view WebGLExtensionSupport::withoutVendorPrefix(std::string_view name)
{
    // At most one prefix is dropped: MOZ_WEBKIT_x becomes WEBKIT_x.
    for (std::string_view prefix : kVendorPrefixes) {
        if (name.starts_with(prefix))
            return name.substr(prefix.size());
    }
    return name;
}

WebGLExtensionKind WebGLExtensionSupport::kindFor(std::string_view scriptName) const
{
    const std::string name(withoutVendorPrefix(scriptName));
    // A name that is in the table is still refused when the GL list lacked its extension.
    if (!m_supportedSet.count(name))
        return WebGLExtensionKind::kUnsupported;
    for (const KnownExtension& known : kKnownExtensions) {
        if (name == known.webglName)
            return known.kind;
    }
    return WebGLExtensionKind::kUnsupported;
}

} // namespace ostrel
