/*
 * Provides the table of native functions that the script's core object offers, and the launch
 * steps around it. loadEntryPackage() mounts the game's package first, because the orientation and
 * the pack host are then taken from the game.json inside it. loadPlugin() is separate: it opens
 * the plugin's package in a list of its own, runs its script and closes it again. Settings pass
 * between these steps and the rest of the engine through the runtime options, and the screen facts
 * through one global copy.
 */
#include "engine/runtime/CoreObject.h"

#include "engine/base/Log.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/files/FileUtils.h"
#include "engine/files/PackageList.h"
#include "engine/files/ScriptPaths.h"
#include "engine/runtime/CoreObjectFunctions.h"
#include "engine/script/ScriptEngine.h"
#include "os/foundation/Sandbox.h"
#include "os/ui/Application.h"

#include <rapidjson/document.h>

#include <chrono>
#include <optional>

namespace ostrel {

namespace {

using namespace coreobject;

// Adapts a native function of CoreObjectFunctions.h to the engine's callback.
// The functions never throw into the script.
template <Result (*Function)(const ScriptArguments&)>
JSValueRef native(JSContextRef context, JSObjectRef, JSObjectRef, size_t argumentCount, const JSValueRef arguments[], JSValueRef*)
{
    // Function is a template argument, so each table entry gets its own plain callback with the
    // signature JavaScriptCore wants. The function object, the this object and the exception slot
    // are unused.
    return Function(ScriptArguments(context, argumentCount, arguments));
}

// The order is part of the script interface.
constexpr ScriptFunctionEntry kFunctions[] = {
    { "getUserAgent", native<getUserAgent> },
    { "getPlatform", native<getPlatform> },
    { "getSystemInfo", native<getSystemInfo> },
    { "getVersion", native<getVersion> },
    { "loglevel", native<loglevel> },
    { "reload", native<reload> },
    { "alert", native<alert> },
    { "enableConsole", native<enableConsole> },
    { "loadArchive", native<loadArchive> },
    { "setKeepScreenOn", native<setKeepScreenOn> },
    { "getBatteryInfo", native<getBatteryInfo> },
    { "setClipboardData", native<setClipboardData> },
    { "getClipboardData", native<getClipboardData> },
    { "onNetworkStatusChange", native<onNetworkStatusChange> },
    { "getNetworkType", native<getNetworkType> },
    { "setScreenBrightness", native<setScreenBrightness> },
    { "getScreenBrightness", native<getScreenBrightness> },
    { "startSensor", native<startSensor> },
    { "stopSensor", native<stopSensor> },
    { "vibrate", native<vibrate> },
    { "btoa_atob", native<btoa_atob> },
    { "require", native<require> },
    { "requireSource", native<requireSource> },
    { "gc", native<gc> },
    { "uncaughtPromise", native<uncaughtPromise> },
    { "getWindowInnerWidth", native<getWindowInnerWidth> },
    { "getWindowInnerHeight", native<getWindowInnerHeight> },
    { "setCanvasStyleLeft", native<setCanvasStyleLeft> },
    { "setCanvasStyleTop", native<setCanvasStyleTop> },
    { "setCanvasStyleWidth", native<setCanvasStyleWidth> },
    { "setCanvasStyleHeight", native<setCanvasStyleHeight> },
    { "getCanvasStyleTop", native<getCanvasStyleTop> },
    { "getCanvasStyleLeft", native<getCanvasStyleLeft> },
    { "getCanvasStyleWidth", native<getCanvasStyleWidth> },
    { "getCanvasStyleHeight", native<getCanvasStyleHeight> },
    { "setCanvasStyleTransform", native<setCanvasStyleTransform> },
    { "getDevicePixelRatio", native<getDevicePixelRatio> },
    { "createCanvas", native<createCanvas> },
    { "getContext", native<getContext> },
    { "nrSetCanvasScaleFactor", native<nrSetCanvasScaleFactor> },
    { "getOption", native<getOption> },
    { "setFrameRate", native<setFrameRate> },
    { "loadResource", native<loadResource> },
    { "loadResourceSync", native<loadResourceSync> },
    { "httpRequest", native<httpRequest> },
    { "abortNetworkTask", native<abortNetworkTask> },
    { "readResource", native<readResource> },
    { "addTimer", native<addTimer> },
    { "removeTimer", native<removeTimer> },
    { "performanceNow", native<performanceNow> },
    { "log", native<log> },
    { "sendInfoToPlugin", native<sendInfoToPlugin> },
    { "localStorageGetItemKeyList", native<localStorageGetItemKeyList> },
    { "localStorageSetItem", native<localStorageSetItem> },
    { "localStorageGetItem", native<localStorageGetItem> },
    { "localStorageRemoveItem", native<localStorageRemoveItem> },
    { "localStorageClear", native<localStorageClear> },
    { "sessionStorageSetItem", native<sessionStorageSetItem> },
    { "sessionStorageGetItem", native<sessionStorageGetItem> },
    { "sessionStorageRemoveItem", native<sessionStorageRemoveItem> },
    { "sessionStorageClear", native<sessionStorageClear> },
    { "capability", native<capability> },
    { "sendFpsLog", native<sendFpsLog> },
    { "nrInit", native<nrInit> },
    { "nrSetRenderMode", native<nrSetRenderMode> },
    { "nrResize", native<nrResize> },
    { "nrUpdate", native<nrUpdate> },
    { "nrUpdateCallbackList", native<nrUpdateCallbackList> },
    { "nrRender", native<nrRender> },
    { "nrRenderDisplayObject", native<nrRenderDisplayObject> },
    { "nrRenderDisplayObject2", native<nrRenderDisplayObject2> },
    { "nrSendTextFieldData", native<nrSendTextFieldData> },
    { "nrLocalToGlobal", native<nrLocalToGlobal> },
    { "nrGlobalToLocal", native<nrGlobalToLocal> },
    { "nrGetPixels", native<nrGetPixels> },
    { "nrActiveBuffer", native<nrActiveBuffer> },
    { "nrSetCustomFont", native<nrSetCustomFont> },
    { "nrGetTextFieldWidth", native<nrGetTextFieldWidth> },
    { "nrGetTextFieldHeight", native<nrGetTextFieldHeight> },
    { "nrGetTextWidth", native<nrGetTextWidth> },
    { "nrGetTextHeight", native<nrGetTextHeight> },
    { "toDataUrl", native<toDataUrl> },
    { "saveToFile", native<saveToFile> },
    { "gameLoadFont", native<gameLoadFont> },
    { "getTextHeight", native<getTextHeight> },
    { "resolveUrl", native<resolveUrl> },
    { "setCanvasStyleTurn", native<setCanvasStyleTurn> },
};
// Catches an entry added or lost by accident. It does not notice two entries that changed places,
// so the order has to be watched by hand.
static_assert(std::size(kFunctions) == 87);

// One copy for the whole process, written by setScreenFacts() and read by screenFacts(), with no
// lock here.
CoreObject::ScreenFacts g_screenFacts;

// The game's "game.json" from the mounted packages, parsed on first use. A
// file that is missing or does not parse leaves every lookup empty.
class GameJson {
public:
    // Gives a top-level member only if it is a string; a number or an object counts as absent. The
    // text is built with its length, so a NUL inside it does not cut it short.
    std::optional<std::string> text(const char* member)
    {
        // FindMember may only be called on an object. A document that was never filled is a JSON
        // null, and a file could also hold an array, so this test covers both.
        const rapidjson::Document& document = get();
        if (!document.IsObject())
            return std::nullopt;
        auto it = document.FindMember(member);
        if (it == document.MemberEnd() || !it->value.IsString())
            return std::nullopt;
        return std::string(it->value.GetString(), it->value.GetStringLength());
    }

private:
    const rapidjson::Document& get()
    {
        if (!m_parsed) {
            // Set before the read, so a missing or broken file is tried once and not again at each
            // lookup.
            m_parsed = true;
            ByteBuffer bytes = FileUtils::shared().readFile("game.json", FileReadMode::Text);
            // An empty result skips the parse and leaves the document null. The length is passed
            // along because the bytes need not end with a NUL.
            if (!bytes.isEmpty())
                m_document.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        return m_document;
    }

    rapidjson::Document m_document;
    bool m_parsed = false;
};

// Names must match exactly, including case. A plain "landscape" means the right-hand one; an
// unknown name gives no value, and the caller then leaves the orientation alone.
std::optional<ui::InterfaceOrientation> orientationNamed(std::string_view name)
{
    if (name == "portrait")
        return ui::InterfaceOrientation::Portrait;
    if (name == "landscape" || name == "landscapeRight")
        return ui::InterfaceOrientation::LandscapeRight;
    if (name == "landscapeLeft")
        return ui::InterfaceOrientation::LandscapeLeft;
    return std::nullopt;
}

// The search goes on behind the inserted text, so a replacement that contains the marker is not
// expanded again and the loop ends. For example, "a{{GAME_ID}}b" with "42" matches at 1, becomes
// "a42b", and the search resumes at 3. The marker must not be empty, as an empty one matches at
// every position.
void replaceAll(std::string& text, std::string_view marker, std::string_view replacement)
{
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + replacement.size()))
        text.replace(at, marker.size(), replacement);
}

// Fills the markers in the wx.packHost option and stores the result under the same name. Without
// that option nothing happens, and game.json is not read for it.
void applyPackHost(GameJson& gameJson)
{
    if (!hasOption("wx.packHost"))
        return;
    std::string host = getOptionString("wx.packHost");
    // Done before the game id, so a {{GAME_ID}} inside the subpackage URL is filled in too:
    // "{{JSON_SUBPACK_URL}}/x" with the URL "h/{{GAME_ID}}" and the id 7 ends as "h/7/x". Without
    // the member the marker stays in the text; an empty string removes it.
    if (std::optional<std::string> subpackages = gameJson.text("subpackagesurl"))
        replaceAll(host, "{{JSON_SUBPACK_URL}}", *subpackages);
    if (hasOption("wx.gameId"))
        replaceAll(host, "{{GAME_ID}}", getOptionString("wx.gameId"));
    setOption("wx.packHost", host);
}

} // namespace

std::span<const ScriptFunctionEntry> CoreObject::functionTable()
{
    // The span points at a constant static array, so it stays valid for the whole run and the
    // caller frees nothing.
    return kFunctions;
}

void CoreObject::loadEntryPackage()
{
    if (!hasOption("Entry")) {
        // The host always sets the entry; without one there is nothing to
        // mount, and the line names an empty path.
        logMessage(kLogError, "load package(%s) failed", "");
        return;
    }
    const std::string entry = getOptionString("Entry");
    // Must succeed before anything below runs, since game.json is read through the same FileUtils.
    // On failure neither the orientation nor the pack host is touched.
    if (!FileUtils::shared().addPackage(entry)) {
        logMessage(kLogError, "load package(%s) failed", entry.c_str());
        return;
    }
    // Shared by the orientation and the pack host, so the file is read at most once, and not at
    // all if neither asks for it.
    GameJson gameJson;
    // An unset option counts as 0, so game.json decides unless the option is exactly 1.
    if (getOptionInt("defaultOrientation", 0) != 1) {
        if (std::optional<std::string> name = gameJson.text("deviceOrientation")) {
            if (std::optional<ui::InterfaceOrientation> orientation = orientationNamed(*name))
                ui::Application::shared().setStatusBarOrientation(*orientation);
        }
    }
    applyPackHost(gameJson);
}

void CoreObject::loadPlugin(ScriptEngine& engine)
{
    const std::string path = getOptionString("wx.pluginPath");
    // An unset or empty path means there is no plugin, which is not an error and is not logged.
    if (path.empty())
        return;
    const auto started = std::chrono::steady_clock::now();
    PackageList packages;
    // A failed add is only logged and does not return; whether plugin.js can be read decides what
    // happens next.
    if (!packages.add(path, std::string()))
        logMessage(kLogError, "load plugin package(%s) failed", path.c_str());
    std::optional<ByteBuffer> script = packages.readEntry("plugin.js");
    if (script) {
        // The view points into the bytes held by script, which stay alive until runScript has
        // returned.
        engine.runScript(std::string_view(reinterpret_cast<const char*>(script->data()), script->size()),
            "ostrel://native/plugin.js", 0);
        // Covers opening the package, reading the script and running it, since the clock started
        // before the package was added.
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        logMessage(kLogWarning, "load plugin cost %ums", static_cast<unsigned>(elapsed.count()));
    } else {
        logMessage(kLogError, "load plugin(%s) failed", path.c_str());
    }
    // Reached on both paths, and only after the plugin's script has run.
    packages.clear();
}

bool CoreObject::isScriptPathAllowed(std::string_view path)
{
    // The ostrel:: prefix is needed: without it the name would find this member function again,
    // and the call would recurse without end.
    return ostrel::isScriptPathAllowed(path);
}

// Copies the facts, so later changes to the caller's object do not show until this is called
// again.
void CoreObject::setScreenFacts(const ScreenFacts& facts)
{
    g_screenFacts = facts;
}

CoreObject::ScreenFacts CoreObject::screenFacts()
{
    return g_screenFacts;
}

std::string getDocumentsPath()
{
    return foundation::documentsDirectory();
}

} // namespace ostrel
