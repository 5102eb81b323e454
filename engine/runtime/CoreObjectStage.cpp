// The window, canvas, image, font and display-list functions of
// `ostrel_native`.

#include "engine/runtime/CoreObjectFunctions.h"

#include "engine/render/HTMLCanvasElement.h"
#include "engine/runtime/Base64.h"
#include "engine/runtime/NativeContext.h"
#include "engine/runtime/StageMetrics.h"
#include "engine/services/FileUtils.h"

#include <algorithm>
#include <string_view>

namespace ostrel::coreobject {

namespace {

// The Base64 payload of a data URL ("data:<type>;base64,<payload>"): the text
// after its first comma, or the whole text when it has none.
std::string_view dataUrlPayload(std::string_view url)
{
    const size_t comma = url.find(',');
    return comma == std::string_view::npos ? url : url.substr(comma + 1);
}

} // namespace

Result getWindowInnerWidth(const ScriptArguments& arguments)
{
    return scriptNumber(arguments.context(), stageViewWidth());
}

Result getWindowInnerHeight(const ScriptArguments& arguments)
{
    return scriptNumber(arguments.context(), stageViewHeight());
}

Result setCanvasStyleLeft(const ScriptArguments& arguments)
{
    setStyleLeft(arguments.integer(0));
    return undefined(arguments);
}

Result setCanvasStyleTop(const ScriptArguments& arguments)
{
    setStyleTop(arguments.integer(0));
    return undefined(arguments);
}

Result setCanvasStyleWidth(const ScriptArguments& arguments)
{
    setStyleWidth(arguments.integer(0));
    return undefined(arguments);
}

Result setCanvasStyleHeight(const ScriptArguments& arguments)
{
    setStyleHeight(arguments.integer(0));
    return undefined(arguments);
}

Result getCanvasStyleTop(const ScriptArguments& arguments)
{
    return scriptNumber(arguments.context(), static_cast<float>(stageStyleTop()));
}

Result getCanvasStyleLeft(const ScriptArguments& arguments)
{
    return scriptNumber(arguments.context(), static_cast<float>(stageStyleLeft()));
}

Result getCanvasStyleWidth(const ScriptArguments& arguments)
{
    return scriptNumber(arguments.context(), static_cast<float>(stageStyleWidth()));
}

Result getCanvasStyleHeight(const ScriptArguments& arguments)
{
    return scriptNumber(arguments.context(), static_cast<float>(stageStyleHeight()));
}

Result setCanvasStyleTransform(const ScriptArguments& arguments)
{
    setStyleTransform(arguments.floatNumber(0), arguments.floatNumber(1), arguments.floatNumber(2),
        arguments.floatNumber(3), arguments.floatNumber(4), arguments.floatNumber(5));
    return undefined(arguments);
}

Result getDevicePixelRatio(const ScriptArguments& arguments)
{
    return scriptNumber(arguments.context(), stageDevicePixelRatio());
}

Result createCanvas(const ScriptArguments& arguments)
{
    NativeContext* runtime = NativeContext::current();
    if (!runtime)
        return JSValueMakeNull(arguments.context());
    const auto role = arguments.boolean(0) ? NativeContext::CanvasRole::kMakeScreen : NativeContext::CanvasRole::kOffscreen;
    ObjectRef<HTMLCanvasElement> canvas = runtime->createCanvas(role);
    // The wrapper takes its own reference before ours goes.
    JSValueRef value = ScriptObject::toScript(arguments.context(), canvas.get());
    return value ? value : JSValueMakeNull(arguments.context());
}

Result getContext(const ScriptArguments& arguments)
{
    auto* canvas = arguments.objectAs<HTMLCanvasElement>(0, kHTMLCanvasElementClass);
    ObjectRef<RenderingContext> context = canvas ? canvas->getContext(arguments.integer(1), arguments.integer(2)) : ObjectRef<RenderingContext> {};
    JSValueRef value = context ? ScriptObject::toScript(arguments.context(), context.get()) : nullptr;
    return value ? value : JSValueMakeNull(arguments.context());
}

Result nrSetCanvasScaleFactor(const ScriptArguments& arguments)
{
    // The first argument (an overall scale) has no effect.
    setCanvasScaleX(arguments.floatNumber(1));
    setCanvasScaleY(arguments.floatNumber(2));
    return undefined(arguments);
}

// The native display list's functions wait for the display-list service.
Result nrInit(const ScriptArguments& arguments) { return unsupported(arguments, "nrInit"); }
Result nrSetRenderMode(const ScriptArguments& arguments) { return unsupported(arguments, "nrSetRenderMode"); }
Result nrResize(const ScriptArguments& arguments) { return unsupported(arguments, "nrResize"); }
Result nrUpdate(const ScriptArguments& arguments) { return unsupported(arguments, "nrUpdate"); }
Result nrUpdateCallbackList(const ScriptArguments& arguments) { return unsupported(arguments, "nrUpdateCallbackList"); }
Result nrRender(const ScriptArguments& arguments) { return unsupported(arguments, "nrRender"); }
Result nrRenderDisplayObject(const ScriptArguments& arguments) { return unsupported(arguments, "nrRenderDisplayObject"); }
Result nrRenderDisplayObject2(const ScriptArguments& arguments) { return unsupported(arguments, "nrRenderDisplayObject2"); }
Result nrSendTextFieldData(const ScriptArguments& arguments) { return unsupported(arguments, "nrSendTextFieldData"); }
Result nrLocalToGlobal(const ScriptArguments& arguments) { return unsupported(arguments, "nrLocalToGlobal"); }
Result nrGlobalToLocal(const ScriptArguments& arguments) { return unsupported(arguments, "nrGlobalToLocal"); }
Result nrGetPixels(const ScriptArguments& arguments) { return unsupported(arguments, "nrGetPixels"); }
Result nrActiveBuffer(const ScriptArguments& arguments) { return unsupported(arguments, "nrActiveBuffer"); }
Result nrSetCustomFont(const ScriptArguments& arguments) { return unsupported(arguments, "nrSetCustomFont"); }
Result nrGetTextFieldWidth(const ScriptArguments& arguments) { return unsupported(arguments, "nrGetTextFieldWidth"); }
Result nrGetTextFieldHeight(const ScriptArguments& arguments) { return unsupported(arguments, "nrGetTextFieldHeight"); }
Result nrGetTextWidth(const ScriptArguments& arguments) { return unsupported(arguments, "nrGetTextWidth"); }
Result nrGetTextHeight(const ScriptArguments& arguments) { return unsupported(arguments, "nrGetTextHeight"); }

Result toDataUrl(const ScriptArguments& arguments)
{
    // Waits for the PNG encoder of the image service. The encoder must be
    // given the pixels only when width × height × 4 fits the array's length.
    return unsupported(arguments, "toDataUrl");
}

Result saveToFile(const ScriptArguments& arguments)
{
    // The picture goes to the photo album; the name is passed along but not
    // used as a path, so a script cannot write anywhere with it.
    std::string name = arguments.string(0);
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string url = arguments.string(1);
    const std::vector<uint8_t> bytes = base64Decode(dataUrlPayload(url));
    if (!bytes.empty())
        FileUtils::saveImageToPhotosAlbum(name, bytes.data(), bytes.size());
    return undefined(arguments);
}

Result gameLoadFont(const ScriptArguments& arguments)
{
    // Waits for the canvas font service. Its path must pass
    // CoreObject::isScriptPathAllowed once resolved.
    return unsupported(arguments, "gameLoadFont");
}

Result getTextHeight(const ScriptArguments& arguments)
{
    // Waits for the canvas font service.
    return unsupported(arguments, "getTextHeight");
}

} // namespace ostrel::coreobject
