/*
 * Builds and takes down the runtime object, installs it as the source the lower layers look up,
 * and carries calls between scripts, services and the host. Calls into scripts go through the core
 * object or the script engine, and have a defined outcome when that object does not exist. Reports
 * to the host go out through ExternalInterface. Construction publishes the context before making
 * the screen GL context; destruction stops a started context, deletes the screen GL context and
 * only then withdraws the pointers.
 */
#include "engine/runtime/NativeContext.h"

#include "engine/base/AsyncTaskSystem.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/dom/DomParser.h"
#include "engine/input/Sensors.h"
#include "engine/input/TextInput.h"
#include "engine/input/TouchSystem.h"
#include "engine/net/Network.h"
#include "engine/render/canvas/HTMLCanvasElement.h"
#include "engine/render/canvas/Shared2dContext.h"
#include "engine/render/gl/GLContext.h"
#include "engine/render/gl/OstrelSplash.h"
#include "engine/render/gl/ScreenGLContext.h"
#include "engine/render/image/ImageCache.h"
#include "engine/render/image/ImageSystem.h"
#include "engine/runtime/ExternalInterface.h"
#include "engine/runtime/FpsBoard.h"
#include "engine/runtime/MediaSystem.h"
#include "engine/runtime/ScriptClassTable.h"
#include "engine/runtime/ScriptFileLocator.h"
#include "engine/runtime/Timers.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptValue.h"

#include <string>

namespace ostrel {
namespace {

NativeContext* g_currentContext = nullptr;

} // namespace

NativeContext* NativeContext::current()
{
    return g_currentContext;
}

NativeContext::NativeContext(ScreenContextFactory factory)
{
    m_frameCounter.reset();
    m_presentCounter.reset();
    g_currentContext = this;
    // The lower layers reach the running runtime through these.
    ResourceCacheSource::setCurrent(this);
    ScreenContextSource::setCurrent(this);
    ImageSystemSource::setCurrent(this);
    CanvasHost::setCurrent(this);
    // ScreenGLContext::create serves only an empty factory. It is no fallback for a factory that
    // returns null, which leaves the context without a screen.
    if (factory)
        m_screenContext = factory();
    else
        m_screenContext = ScreenGLContext::create();
}

NativeContext::~NativeContext()
{
    // A started context destroyed without its stop still tears its services
    // down, so the script engine is shut down before it is deleted and no
    // worker or completion outlives the context. One that never started has
    // nothing to tear down and leaves the process-wide log and storage alone.
    // A context started again after a stop counts as started, though its
    // state reads stopped until its page has loaded.
    if (m_started || (m_state != kStateStopped && (m_taskSystem || m_scriptEngine)))
        stop(OptionsOnStop::kKeep);
    // Deleted while current() and the sources still lead here, so code that runs during the
    // deletion can still find this context.
    m_screenContext.reset();
    // Another context may have been made in the meantime and taken over the pointer; that one must
    // stay in place.
    if (g_currentContext == this)
        g_currentContext = nullptr;
    ResourceCacheSource::removeIfCurrent(this);
    ScreenContextSource::removeIfCurrent(this);
    ImageSystemSource::removeIfCurrent(this);
    CanvasHost::removeIfCurrent(this);
    // The remaining members go in reverse order of declaration.
}

void NativeContext::fitRotatedStage(int32_t, int32_t)
{
    // The base context has no host view to fit.
}

void NativeContext::setState(int32_t state, const std::string& data)
{
    // Stored before the report, so code that asks for the state while handling the report reads
    // the new one.
    m_state = state;
    switch (state) {
    case kStateLoadError:
        ExternalInterface::reportLoadError(data);
        break;
    case kStateStarting:
        ExternalInterface::reportState("starting");
        break;
    case kStateRunning:
        ExternalInterface::reportState("running");
        break;
    // The created and stopped states are stored without a report.
    default:
        break;
    }
}

// Nothing is torn down here; the flag waits for the player to act on it. An empty URL leaves the
// "Entry" option as it was.
void NativeContext::requestReload(const std::string& entryUrl)
{
    m_reloadRequested = true;
    if (!entryUrl.empty())
        setOption("Entry", entryUrl);
}

void NativeContext::dispatchTouches(int type, int count, const int64_t* ids, const float* xs, const float* ys)
{
    if (m_scriptEngine)
        m_scriptEngine->dispatchTouch(type, count, ids, xs, ys);
}

void NativeContext::enableConsole(bool on)
{
    if (m_scriptEngine)
        m_scriptEngine->setConsoleToHost(on);
}

std::span<const ScriptFunctionEntry> NativeContext::coreFunctions() const
{
    return coreFunctionTable();
}

void NativeContext::registerScriptClasses(JSContextRef context, JSObjectRef core)
{
    ostrel::registerScriptClasses(context, core, m_runtimeMode);
}

std::optional<ScriptFileLocation> NativeContext::locateScriptFile(const std::string& url)
{
    return ostrel::locateScriptFile(getResourceCache(), url);
}

ResourceCache* NativeContext::getResourceCache()
{
    return m_network ? &m_network->resourceCache() : nullptr;
}

Shared2dContext* NativeContext::getShared2dContext()
{
    // A failed creation is not remembered, so the next call tries again; without a screen context
    // nothing is tried.
    if (!m_shared2dContext && m_screenContext)
        m_shared2dContext = Shared2dContext::create(*m_screenContext);
    return m_shared2dContext.get();
}

bool NativeContext::callCoreFunction(const char* name, double number)
{
    if (!m_coreObject)
        return true;
    const ScriptValue argument = ScriptValue::fromNumber(number);
    // Both names go into the call: for "tick" it gets "tickSteps" to prefer and "tick" to fall
    // back on.
    const std::string steps = std::string(name) + "Steps";
    return m_coreObject->callMethodInSteps(ScriptValueType::Boolean, steps.c_str(), name, 1, &argument).toBool();
}

void NativeContext::setCoreObject(ScriptObject* object)
{
    m_coreObject.reset(object);
}

ScriptObject* NativeContext::coreObject() const
{
    return m_coreObject.get();
}

ScriptObject* NativeContext::textInputObject() const
{
    return m_textInput;
}

ScriptObject* NativeContext::domParserObject() const
{
    return m_domParser.get();
}

void NativeContext::sendFpsLogToBoard(const std::string& text, int type)
{
    // The namespace must be spelled out: without it the name finds this method, whose parameters
    // match, and the call would recurse without end.
    ostrel::sendFpsLogToBoard(text, type);
}

void NativeContext::reportJSError(const std::string& text)
{
    ExternalInterface::reportJSError(text);
}

void NativeContext::reportConsoleToHost(bool enabled)
{
    ExternalInterface::dispatch("@enableConsole", enabled ? "true" : "false");
}

bool NativeContext::callCoreMethod(const char* method, const std::string& argument)
{
    // False tells the caller that nothing received the call, unlike callCoreFunction, which
    // answers true here. A true result says only that the method was called, not what it returned.
    if (!m_coreObject)
        return false;
    m_coreObject->callMethodWithString(method, argument.c_str());
    return true;
}

void NativeContext::createScriptEngine()
{
    // An engine made earlier by the platform context is kept, so a later call cannot replace one
    // already in use.
    if (!m_scriptEngine)
        m_scriptEngine = std::make_unique<ScriptEngine>(*this);
}

} // namespace ostrel
