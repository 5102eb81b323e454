#pragma once

#include "engine/render/webgl/WebGLExtensionObject.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ostrel {

// The WebGL extensions a context offers, from its GL's extension list: each
// known extension whose GL extension is listed, in a fixed detection order.
// Owned by the context, built once, on its first getExtension or
// getSupportedExtensions. Main thread.
class WebGLExtensionSupport {
public:
    // Reads the blank-separated GL list (null: empty) and fills the sets.
    explicit WebGLExtensionSupport(const char* glExtensions);

    bool hasGLExtension(const std::string& name) const { return m_glNames.count(name) != 0; }
    // The supported WebGL names in detection order.
    const std::vector<std::string>& supportedNames() const { return m_supported; }
    // The kind of the extension a script asks for: a vendor prefix
    // ("MOZ_", "OP_" or "WEBKIT_", the first that matches) is dropped, and a
    // name that is not supported gives kUnsupported.
    WebGLExtensionKind kindFor(std::string_view scriptName) const;

    // The name without its vendor prefix.
    static std::string_view withoutVendorPrefix(std::string_view name);

private:
    std::unordered_set<std::string> m_glNames;
    std::unordered_set<std::string> m_supportedSet;
    std::vector<std::string> m_supported;
};

} // namespace ostrel
