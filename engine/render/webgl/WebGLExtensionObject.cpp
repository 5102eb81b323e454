/*
 * Gives scripts an object that stands for one WebGL extension and can report its name. The kind
 * fixed at construction selects both the script class, through scriptClassOf, and the name,
 * through webGLNameOf. The per-kind classes add no functions of their own; they name
 * WebGLExtension as parent, which holds getExtensionName.
 */
#include "engine/render/webgl/WebGLExtensionObject.h"

namespace ostrel {

namespace {

JSValueRef getExtensionName(WebGLExtensionObject& self, const ScriptArguments& arguments)
{
    // A kind without a name reaches the script as null, not as an empty string.
    const char* name = self.webGLName();
    if (!name)
        return JSValueMakeNull(arguments.context());
    return scriptString(arguments.context(), name);
}

const ScriptFunctionEntry kExtensionFunctions[] = {
    { "getExtensionName",
        ScriptBinding::method<WebGLExtensionObject, kWebGLExtensionClass, &getExtensionName> },
};

const ScriptClass& scriptClassOf(WebGLExtensionKind kind)
{
    switch (kind) {
    case WebGLExtensionKind::kStandardDerivatives:
        return kOESStandardDerivativesClass;
    case WebGLExtensionKind::kTextureFloat:
        return kOESTextureFloatClass;
    case WebGLExtensionKind::kCompressedTextureETC1:
        return kWebGLCompressedTextureETC1Class;
    case WebGLExtensionKind::kCompressedTexturePVRTC:
        return kWebGLCompressedTexturePVRTCClass;
    case WebGLExtensionKind::kUnsupported:
        break;
    }
    // kUnsupported and values outside the enumerators get the parent class, so even such an object
    // has a class to be wrapped with.
    return kWebGLExtensionClass;
}

} // namespace

constinit const ScriptClass kWebGLExtensionClass { "WebGLExtension", nullptr, kExtensionFunctions, {},
    ScriptBinding::notAConstructor };
// The class name is not the extension's name: getExtensionName reports
// WEBGL_compressed_texture_etc1 for this one. The two OES classes use the same text for both.
constinit const ScriptClass kWebGLCompressedTextureETC1Class { "WebGLCompressedTextureETC1", &kWebGLExtensionClass, {},
    {}, ScriptBinding::notAConstructor };
constinit const ScriptClass kWebGLCompressedTexturePVRTCClass { "WebGLCompressedTexturePVRTC", &kWebGLExtensionClass,
    {}, {}, ScriptBinding::notAConstructor };
constinit const ScriptClass kOESTextureFloatClass { "OES_texture_float", &kWebGLExtensionClass, {}, {},
    ScriptBinding::notAConstructor };
constinit const ScriptClass kOESStandardDerivativesClass { "OES_standard_derivatives", &kWebGLExtensionClass, {}, {},
    ScriptBinding::notAConstructor };

WebGLExtensionObject::WebGLExtensionObject(WebGLRenderingContext* context, WebGLExtensionKind kind)
    : m_context(context)
    , m_kind(kind)
{
}

void WebGLExtensionObject::createScriptObject(JSContextRef context)
{
    ScriptObject::makeWrapper(context, scriptClassOf(m_kind), this);
}

const char* WebGLExtensionObject::webGLName() const
{
    return webGLNameOf(m_kind);
}

const char* WebGLExtensionObject::webGLNameOf(WebGLExtensionKind kind)
{
    // These strings must stay equal to the WebGL names in WebGLExtensionSupport's table, so that
    // an object reports the name under which its kind was found. A vendor prefix is not reported
    // back: WEBKIT_OES_texture_float leads to the kind named OES_texture_float.
    switch (kind) {
    case WebGLExtensionKind::kStandardDerivatives:
        return "OES_standard_derivatives";
    case WebGLExtensionKind::kTextureFloat:
        return "OES_texture_float";
    case WebGLExtensionKind::kCompressedTextureETC1:
        return "WEBGL_compressed_texture_etc1";
    case WebGLExtensionKind::kCompressedTexturePVRTC:
        return "WEBGL_compressed_texture_pvrtc";
    case WebGLExtensionKind::kUnsupported:
        break;
    }
    return nullptr;
}

} // namespace ostrel
