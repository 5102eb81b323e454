// The window, canvas, image, font and display-list functions of
// `ostrel_native`.

#include "engine/runtime/CoreObjectFunctions.h"

#include "engine/base/Base64.h"
#include "engine/base/Json.h"
#include "engine/base/Log.h"
#include "engine/base/StageMetrics.h"
#include "engine/files/FileUtils.h"
#include "engine/render/canvas/HTMLCanvasElement.h"
#include "engine/render/displaylist/CommandBufferReader.h"
#include "engine/render/displaylist/CustomFontMap.h"
#include "engine/render/displaylist/DisplayList.h"
#include "engine/render/displaylist/DisplayNode.h"
#include "engine/render/displaylist/NodeTables.h"
#include "engine/render/displaylist/OpenGLRenderer.h"
#include "engine/render/displaylist/TextNode.h"
#include "engine/render/displaylist/UpdateCallbackList.h"
#include "engine/render/font/CanvasFont.h"
#include "engine/render/font/FontFile.h"
#include "engine/render/font/FontFileCache.h"
#include "engine/render/image/ImageDataUrl.h"
#include "engine/runtime/FpsBoard.h"
#include "engine/runtime/NativeContext.h"
#include "engine/storage/FileSystem.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <memory>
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

// Whether `byteSize` bytes hold width × height RGBA pixels. The product is
// taken in 64 bits, so sizes whose 32-bit product wraps round to a small
// number are refused rather than read past the array.
bool holdsRgbaPixels(uint64_t byteSize, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return false;
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 <= byteSize;
}

// {"name": family, "path": disk path}.
std::string fontJson(const std::string& name, const std::string& path)
{
    rapidjson::Document json;
    json.SetObject();
    auto& allocator = json.GetAllocator();
    json.AddMember("name", rapidjson::Value(name.c_str(), static_cast<rapidjson::SizeType>(name.size()), allocator), allocator);
    json.AddMember("path", rapidjson::Value(path.c_str(), static_cast<rapidjson::SizeType>(path.size()), allocator), allocator);
    return jsonToString(json);
}

// A point mapped by a node's transform, as "x,y" with six decimals; "0,0"
// when the id names no node.
Result mapNodePoint(const ScriptArguments& arguments, void (DisplayNode::*map)(float, float, float&, float&))
{
    const float x = arguments.floatNumber(1);
    const float y = arguments.floatNumber(2);
    DisplayNode* node = lookupNode(arguments.integer(0));
    if (!node)
        return scriptString(arguments.context(), std::string("0,0"));
    float outX = 0, outY = 0;
    (node->*map)(x, y, outX, outY);
    char text[160];
    std::snprintf(text, sizeof text, "%f,%f", outX, outY);
    return scriptString(arguments.context(), std::string(text));
}

// A size of a text node for the four text functions: −1 with a warning
// before nrInit, −1 for an id that is not a text node.
template <class Measure>
Result textNodeMeasure(const ScriptArguments& arguments, const char* name, Measure measure)
{
    if (!DisplayList::current()) {
        logMessage(kLogWarning, "%s no displaylist!", name);
        return scriptNumber(arguments.context(), -1);
    }
    DisplayNode* node = lookupNode(arguments.integer(0));
    if (!node || node->kind() != kTextNodeKind)
        return scriptNumber(arguments.context(), -1);
    return scriptNumber(arguments.context(), measure(static_cast<TextNode&>(*node)));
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

// setCanvasStyleTurn(quarterTurns): the clockwise quarter turns by which the
// page's CSS transform turns the screen canvas; its style box is then where
// the turned picture shows.
Result setCanvasStyleTurn(const ScriptArguments& arguments)
{
    setStyleQuarterTurns(arguments.integer(0));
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

// Starts native rendering once: the FPS board turns green, the display list
// is made and the runtime records that it is active. A second call would
// replace the process-wide list and strand the first, so it only warns.
Result nrInit(const ScriptArguments& arguments)
{
    if (DisplayList::current()) {
        logMessage(kLogWarning, "%s: the display list exists already", "nrInit");
        return undefined(arguments);
    }
    DARIzuduRaz::onNativeRenderInitialized();
    (void)DisplayList::create();
    (void)OpenGLRenderer::create(*DisplayList::current());
    if (NativeContext* runtime = NativeContext::current())
        runtime->setNativeRenderActive(true);
    return undefined(arguments);
}

// The render mode has no effect.
Result nrSetRenderMode(const ScriptArguments& arguments)
{
    return undefined(arguments);
}

// Runs a command batch (an ArrayBuffer or a view of it) against the list.
Result nrUpdate(const ScriptArguments& arguments)
{
    DisplayList* list = DisplayList::current();
    if (!list) {
        logMessage(kLogWarning, "%s before nrInit", "nrUpdate");
        return undefined(arguments);
    }
    TypedArrayArgument buffer(arguments.context(), arguments.at(0));
    if (!buffer.isEmpty())
        CommandBufferReader(*list, buffer.data(), static_cast<size_t>(buffer.byteSize())).run();
    return undefined(arguments);
}

Result nrSendTextFieldData(const ScriptArguments& arguments)
{
    logMessage(kLogError, "%s DEPRECATE TEXTFIELD INTERFACE !! ", "sendTextFieldData");
    return undefined(arguments);
}

Result nrLocalToGlobal(const ScriptArguments& arguments)
{
    return mapNodePoint(arguments, &DisplayNode::localToGlobal);
}

Result nrGlobalToLocal(const ScriptArguments& arguments)
{
    return mapNodePoint(arguments, &DisplayNode::globalToLocal);
}

// Runs the per-frame updaters (the running particle systems).
Result nrUpdateCallbackList(const ScriptArguments& arguments)
{
    UpdateCallbackList::shared().run(arguments.floatNumber(0));
    return undefined(arguments);
}

Result nrSetCustomFont(const ScriptArguments& arguments)
{
    CustomFontMap::set(arguments.string(0), arguments.string(1));
    return undefined(arguments);
}

Result nrGetTextFieldWidth(const ScriptArguments& arguments)
{
    return textNodeMeasure(arguments, "getTextFieldWidth", [](TextNode& text) { return text.getWidth(); });
}

Result nrGetTextFieldHeight(const ScriptArguments& arguments)
{
    return textNodeMeasure(arguments, "getTextFieldHeight", [](TextNode& text) { return text.getHeight(); });
}

Result nrGetTextWidth(const ScriptArguments& arguments)
{
    return textNodeMeasure(arguments, "getTextWidth", [](TextNode& text) { return text.textWidth(); });
}

Result nrGetTextHeight(const ScriptArguments& arguments)
{
    return textNodeMeasure(arguments, "getTextHeight", [](TextNode& text) { return text.textHeight(); });
}

// The drawing and pixel functions need the renderer (nrInit to nrShutdown);
// without it they do nothing but say so.
static OpenGLRenderer* rendererFor(const char* name)
{
    OpenGLRenderer* renderer = OpenGLRenderer::current();
    if (!renderer || !DisplayList::current()) {
        logMessage(kLogWarning, "%s before nrInit", name);
        return nullptr;
    }
    return renderer;
}

// Draws one node with the matrix, into the target nrActiveBuffer chose.
static void renderOneNode(OpenGLRenderer& renderer, DisplayNode& node, const NodeMatrix& matrix)
{
    renderer.beginFrame();
    renderer.clear();
    renderer.renderNode(node, matrix);
    renderer.endFrame();
}

// The stage takes the size at once; the renderer at once or, before its GL
// set-up, when that happens.
Result nrResize(const ScriptArguments& arguments)
{
    const float width = arguments.floatNumber(0) * stageCanvasScaleX();
    const float height = arguments.floatNumber(1) * stageCanvasScaleY();
    setDesignWidth(static_cast<int32_t>(width));
    setDesignHeight(static_cast<int32_t>(height));
    if (OpenGLRenderer* renderer = OpenGLRenderer::current())
        renderer->resize(width, height);
    else
        OpenGLRenderer::resizeBeforeCreate(width, height);
    return undefined(arguments);
}

Result nrRender(const ScriptArguments& arguments)
{
    OpenGLRenderer* renderer = rendererFor("nrRender");
    if (!renderer)
        return undefined(arguments);
    renderer->beginFrame();
    renderer->clear();
    const NodeMatrix matrix { stageCanvasScaleX(), 0, 0, stageCanvasScaleY(), 0, 0 };
    if (DisplayNode* root = DisplayList::current()->root())
        renderer->renderNode(*root, matrix);
    else
        logMessage(kLogError, "%s render root is nullptr", "customRender");
    renderer->endFrame();
    return undefined(arguments);
}

Result nrRenderDisplayObject(const ScriptArguments& arguments)
{
    OpenGLRenderer* renderer = rendererFor("nrRenderDisplayObject");
    DisplayNode* node = lookupNode(arguments.integer(0));
    if (!renderer || !node)
        return undefined(arguments);
    const float scale = arguments.floatNumber(1);
    float dx = 0, dy = 0;
    if (arguments.boolean(2)) {
        dx = -arguments.floatNumber(3);
        dy = -arguments.floatNumber(4);
    } else {
        (void)node->measureBounds();
    }
    renderOneNode(*renderer, *node, { scale, 0, 0, scale, dx * scale, dy * scale });
    return undefined(arguments);
}

Result nrRenderDisplayObject2(const ScriptArguments& arguments)
{
    OpenGLRenderer* renderer = rendererFor("nrRenderDisplayObject2");
    DisplayNode* node = lookupNode(arguments.integer(0));
    if (!renderer || !node)
        return undefined(arguments);
    renderOneNode(*renderer, *node, { 1, 0, 0, 1, arguments.floatNumber(1), arguments.floatNumber(2) });
    return undefined(arguments);
}

// Reads into the script's typed array only when it holds the whole
// rectangle; a short array is left untouched.
Result nrGetPixels(const ScriptArguments& arguments)
{
    OpenGLRenderer* renderer = rendererFor("nrGetPixels");
    if (!renderer)
        return undefined(arguments);
    const int32_t x = arguments.integer(0);
    const int32_t y = arguments.integer(1);
    const int32_t width = arguments.integer(2);
    const int32_t height = arguments.integer(3);
    TypedArrayArgument pixels(arguments.context(), arguments.at(4));
    if (pixels.isEmpty() || !holdsRgbaPixels(pixels.byteSize(), width, height))
        return undefined(arguments);
    (void)renderer->getPixels(x, y, width, height, pixels.data(), pixels.byteSize());
    return undefined(arguments);
}

Result nrActiveBuffer(const ScriptArguments& arguments)
{
    OpenGLRenderer* renderer = rendererFor("nrActiveBuffer");
    if (!renderer)
        return undefined(arguments);
    renderer->setRootBuffer(arguments.integer(0), static_cast<float>(arguments.integer(1)),
        static_cast<float>(arguments.integer(2)));
    return undefined(arguments);
}

Result toDataUrl(const ScriptArguments& arguments)
{
    // The sizes first: their valueOf may shrink or detach the array, whose
    // bytes are taken only after it.
    const int32_t width = arguments.integer(1);
    const int32_t height = arguments.integer(2);
    const TypedArrayArgument pixels(arguments.context(), arguments.at(0));
    // Sizes the array cannot hold give the bare prefix: the encoder would
    // otherwise read past the script's array.
    if (pixels.isEmpty() || !holdsRgbaPixels(pixels.byteSize(), width, height))
        return scriptString(arguments.context(), kPngDataUrlPrefix.data(), kPngDataUrlPrefix.size());
    return scriptString(arguments.context(),
        encodePngDataUrl(static_cast<const uint8_t*>(pixels.data()), width, height, false, width, height));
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
    const std::string path = arguments.string(0);
    // A package path of the mini-game modes is extracted to a file first;
    // any other path names the file itself.
    std::string diskPath = FileSystem::resolvePath(path);
    if (diskPath.empty())
        diskPath = path;
    // Empty for a missing file and for one outside the app's own folders.
    const std::string fullPath = FontFileCache::fontFilePath(diskPath);
    const std::shared_ptr<FontFile> file = fullPath.empty() ? nullptr : FontFileCache::get(fullPath);
    if (!file)
        return scriptString(arguments.context(), fontJson(std::string(), std::string()));
    // The family is the name the script puts in a canvas font to draw in it.
    return scriptString(arguments.context(), fontJson(file->familyName(), fullPath));
}

Result getTextHeight(const ScriptArguments& arguments)
{
    CanvasFont font;
    font.setFontPath(arguments.string(0));
    const float height = font.measureTextHeight(arguments.string(1), arguments.boolean(3), arguments.boolean(4), arguments.floatNumber(2));
    return scriptNumber(arguments.context(), height);
}

} // namespace ostrel::coreobject
