#include "engine/runtime/ScriptClassTable.h"

#include "engine/dom/DomClasses.h"
#include "engine/input/TextInputBinding.h"
#include "engine/render/canvas/CanvasRenderingContext2D.h"
#include "engine/render/canvas/HTMLCanvasElement.h"
#include "engine/render/displaylist/NativeBitmapData.h"
#include "engine/render/displaylist/NativeFilter.h"
#include "engine/render/displaylist/NativeRenderBuffer.h"
#include "engine/render/displaylist/NrNode.h"
#include "engine/render/gl/WebGLTexture.h"
#include "engine/render/image/Image.h"
#include "engine/render/webgl/BatchObject.h"
#include "engine/render/webgl/GLBatch.h"
#include "engine/render/webgl/WebGLExtensionObject.h"
#include "engine/render/webgl/WebGLObjects.h"
#include "engine/render/webgl/WebGLRenderingContext.h"
#include "engine/runtime/CoreObject.h"
#include "engine/runtime/FileSystemBinding.h"
#include "engine/runtime/NativeAudioBinding.h"
#include "engine/runtime/NativeVideoBinding.h"
#include "engine/runtime/WebSocketBinding.h"
#include "engine/storage/IndexedDBBinding.h"

namespace ostrel {

namespace {

// The order is part of the script interface: the built-in scripts may read
// the constructors while later ones are still being made, and a parent class
// must exist before its children. An entry whose class is not bound yet
// carries only its name; binding the class means filling in its ScriptClass
// (or installer) here, in place.
constexpr ScriptClassSlot kSlots[] = {
    // The entry page's document (not in the mini-game mode).
    { "DomParser", &kDomParserClass, nullptr, true },
    // DOM nodes.
    { "Node", &kNodeClass },
    { "Text", &kTextClass },
    { "HTMLElement", &kHTMLElementClass },
    { "HTMLAnchorElement", &kHTMLAnchorElementClass },
    { "HTMLCanvasElement", &kHTMLCanvasElementClass },
    { "HTMLVideoElement", &kHTMLVideoElementClass },
    { "HTMLInputElement", &kHTMLInputElementClass },
    { "HTMLTextAreaElement", &kHTMLTextAreaElementClass },
    { "HTMLScriptElement", &kHTMLScriptElementClass },
    // Images and the 2D canvas.
    { "Image", &kImageClass },
    { "CanvasRenderingContext2D", &kCanvasRenderingContext2DClass },
    // Engine services.
    { "TextInput", &kTextInputClass },
    { "fs", nullptr, installFileSystemObject },
    { "WebSocket", &kWebSocketClass },
    { "NativeAudio", &kNativeAudioClass },
    { "NativeVideo", &kNativeVideoClass },
    { "indexedDB", &kIndexedDBClass },
    // WebGL.
    { "WebGLObject", &kWebGLObjectClass },
    { "WebGLBuffer", &kWebGLBufferClass },
    { "WebGLFramebuffer", &kWebGLFramebufferClass },
    { "WebGLProgram", &kWebGLProgramClass },
    { "WebGLRenderbuffer", &kWebGLRenderbufferClass },
    { "WebGLShader", &kWebGLShaderClass },
    { "WebGLTexture", &kWebGLTextureClass },
    { "WebGLExtension", &kWebGLExtensionClass },
    { "WebGLCompressedTextureETC1", &kWebGLCompressedTextureETC1Class },
    { "WebGLCompressedTexturePVRTC", &kWebGLCompressedTexturePVRTCClass },
    { "OES_texture_float", &kOESTextureFloatClass },
    { "OES_standard_derivatives", &kOESStandardDerivativesClass },
    { "WebGLRenderingContext", &kWebGLRenderingContextClass },
    // The batch stream.
    { "BatchObject", &kBatchObjectClass },
    { "GLBatch", &kGLBatchClass },
    // The native display list.
    { "NrNode", &kNrNodeClass },
    { "NativeBitmapData", &kNativeBitmapDataClass },
    { "NativeFilter", &kNativeFilterClass },
    { "NativeRenderBuffer", &kNativeRenderBufferClass },
};

} // namespace

std::span<const ScriptClassSlot> scriptClassSlots()
{
    return kSlots;
}

void registerScriptClasses(JSContextRef context, JSObjectRef target, int runtimeMode)
{
    for (const ScriptClassSlot& slot : kSlots) {
        if (slot.browserModesOnly && runtimeMode == 1)
            continue;
        if (slot.scriptClass)
            slot.scriptClass->registerOn(context, target);
        else if (slot.install)
            slot.install(context, target);
    }
}

std::span<const ScriptFunctionEntry> coreFunctionTable()
{
    return CoreObject::functionTable();
}

} // namespace ostrel
