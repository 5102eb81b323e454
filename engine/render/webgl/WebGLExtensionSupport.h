#pragma once

namespace ostrel {

// The extensions one WebGL context can hand out, read from GL once, at the
// first getExtension or getSupportedExtensions. Owned by the context.
// Thread: main thread only.
class WebGLExtensionSupport {
public:
    WebGLExtensionSupport() = default;
};

} // namespace ostrel
