#pragma once

#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptObject.h"

#include <cstdint>

namespace ostrel {

class WebGLRenderingContext;

// The script classes of the extension objects: "WebGLExtension" with its
// one function getExtensionName, and one subclass per kind. None is
// constructible from script.
extern const ScriptClass kWebGLExtensionClass;
extern const ScriptClass kWebGLCompressedTextureETC1Class;
extern const ScriptClass kWebGLCompressedTexturePVRTCClass;
extern const ScriptClass kOESTextureFloatClass;
extern const ScriptClass kOESStandardDerivativesClass;

// Kind codes of the extensions a context can hand out, and the code of a
// name that no context supports.
enum class WebGLExtensionKind : int32_t {
    kStandardDerivatives = 10,
    kTextureFloat = 12,
    kCompressedTextureETC1 = 20,
    kCompressedTexturePVRTC = 21,
    kUnsupported = 29,
};

// An extension object that getExtension hands to a script. Each call makes a
// new one; it only names its extension (the constants live in the scripts).
//
// Lifetime: reference-counted engine object, one reference at creation. The
// context pointer is not counted and is never dereferenced here.
// Thread: main thread only.
class WebGLExtensionObject final : public ScriptObject {
public:
    // `kind` must be one of the four supported kinds.
    WebGLExtensionObject(WebGLRenderingContext* context, WebGLExtensionKind kind);

    void createScriptObject(JSContextRef context) override;

    WebGLExtensionKind kind() const { return m_kind; }
    // The extension's WebGL name ("OES_texture_float", …), null for a kind
    // that has none.
    const char* webGLName() const;
    WebGLRenderingContext* context() const { return m_context; }

    // The WebGL name of a supported kind, else null.
    static const char* webGLNameOf(WebGLExtensionKind kind);

private:
    WebGLRenderingContext* m_context = nullptr;
    WebGLExtensionKind m_kind;
};

} // namespace ostrel
