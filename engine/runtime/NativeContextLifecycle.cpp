// Start, launch, pause, resume and stop of the runtime context.

#include "engine/runtime/NativeContext.h"

#include "engine/base/AlertQueue.h"
#include "engine/base/AsyncTaskSystem.h"
#include "engine/base/Log.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/base/StageMetrics.h"
#include "engine/dom/DomParser.h"
#include "engine/files/FileUtils.h"
#include "engine/input/Sensors.h"
#include "engine/input/TextInput.h"
#include "engine/input/TouchSystem.h"
#include "engine/net/Network.h"
#include "engine/render/canvas/FontCacheTextRenderer.h"
#include "engine/render/canvas/HTMLCanvasElement.h"
#include "engine/render/canvas/Shared2dContext.h"
#include "engine/render/displaylist/DisplayList.h"
#include "engine/render/font/FontCache.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLContext.h"
#include "engine/render/gl/OstrelSplash.h"
#include "engine/render/image/ImageCache.h"
#include "engine/render/image/ImageSystem.h"
#include "engine/render/webgl/WebGLRenderingContext.h"
#include "engine/runtime/CoreObject.h"
#include "engine/runtime/EntryPageLoader.h"
#include "engine/runtime/ExternalInterface.h"
#include "engine/runtime/FileSystemTasks.h"
#include "engine/runtime/MediaSystem.h"
#include "engine/runtime/RuntimeVersion.h"
#include "engine/runtime/Timers.h"
#include "engine/script/ScriptEngine.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/IndexedDB.h"
#include "engine/storage/LocalStorage.h"
#include "os/foundation/Sandbox.h"
#include "os/media/MotionSource.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include <malloc.h>

namespace ostrel {
namespace {

constexpr const char* kRuntimeArchitecture = "arm64";

constexpr const char* kXmlParserScript = "ostrel://native/OXMLParser.js";
constexpr const char* kWebGameScript = "ostrel://native/WebGame.js";
constexpr const char* kMiniGameScript = "ostrel://native/WAGame.js";

BuiltinScriptSource* g_builtinScripts = nullptr;

// OPTIMIZATION: a frame's GL work allocates and frees blocks of megabytes
// (the software rasteriser's vertex and scene buffers among them). With the
// C library's defaults the freed top of the heap went back to the system at
// the end of each such frame and came back as fresh pages in the next, one
// page fault every 4 KiB: a third of the main thread's time in a frame of
// 10,000 WebGL quads. Now up to 64 MiB of freed memory stays in the heap for
// the next frame, and blocks under 16 MiB come from the heap rather than
// from mappings of their own, which are unmapped again when freed.
void keepFrameMemoryInHeap()
{
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
}

} // namespace

void NativeContext::setBuiltinScriptSource(BuiltinScriptSource* source)
{
    g_builtinScripts = source;
}

bool NativeContext::start()
{
    if (!m_screenContext) {
        logMessage(kLogError, "NativeContext: no screen GL context, the runtime cannot start");
        return false;
    }
    keepFrameMemoryInHeap();
    resetStageMetrics(this);
    ExternalInterface::setRuntime(this);
    const int mode = getOptionInt("runtime.mode", 0);
    if (mode == 1 || mode == 2) {
        m_runtimeMode = mode;
        setState(kStateStarting);
        createFileSystemRoots();
    }
    createServices();
    startServices();
    m_imageCache = std::make_unique<ImageCache>();
    // 2D canvases measure and draw their text through the font cache.
    installCanvasTextRenderer();
    m_started = true;
    resetDrawCallCounters();
    if (m_scriptEngine)
        m_scriptEngine->init();
    m_performance.start();
    m_splash = std::make_unique<OstrelSplash>();
    // The sensors outlive a stop; a restart of this context keeps them, with
    // the sensors the script wanted.
    if (!m_sensors) {
        m_sensors = std::make_unique<Sensors>(media::motionSource(),
            [](std::string_view command, std::string_view data) { sendGlobalEvent(command, data); });
    }

    // A rotating canvas style transform fits the host view in a later frame,
    // on the context that is current then (none after it stopped).
    setRotatedStageHandler([](int32_t viewWidth, int32_t viewHeight) {
        AsyncTaskSystem::postCompletion([viewWidth, viewHeight] {
            NativeContext* context = stageContext();
            if (context && context == NativeContext::current())
                context->fitRotatedStage(viewWidth, viewHeight);
        });
    });
    return true;
}

void NativeContext::createServices()
{
    m_taskSystem = std::make_unique<AsyncTaskSystem>();
    m_timers = std::make_unique<Timers>();
    m_imageSystem = std::make_unique<ImageSystem>();
    m_mediaSystem = std::make_unique<MediaSystem>(*this);
    HTMLCanvasElement::installElementFactory();
    WebGLRenderingContext::installContextMaker();
    m_touchSystem = std::make_unique<TouchSystem>(
        [this](int type, int count, const int64_t* ids, const float* xs, const float* ys) {
            dispatchTouches(type, count, ids, xs, ys);
        },
        [] { return stageDevicePixelRatio(); });
    // Holds the context's reference until stopServices releases it.
    m_textInput = new TextInput(m_textInputHost);
    m_domParser = ObjectRef<DomParser>::adopt(new DomParser(std::make_unique<FileSystemTasks>(*this)));
    m_network = std::make_unique<Network>(m_runtimeMode);
}

void NativeContext::startServices()
{
    m_taskSystem->start();
    // The timers have nothing to start: they are empty until scripts add some.
    m_imageSystem->start();
    m_mediaSystem->start();
    m_touchSystem->start();
    m_textInput->createInputBox();
    m_network->setPreloadPath();
}

void NativeContext::createFileSystemRoots()
{
    FileSystem::initRoots();
}

void NativeContext::launchGame()
{
    LogFileSetup logFile;
    logFile.debugMode = m_logExternalCalls;
    logFile.documentsDirectory = foundation::documentsDirectory();
    logFile.workDirectory = FileUtils::shared().getWorkDirectory();
    Log::openLogFile(logFile);

    if (m_runtimeMode == 1) {
        // The store's identification comes from "wx.identification" in this
        // mode; the mini-game has no entry URL.
        LocalStorage::open({});
    } else {
        // The page arrives in a later frame, after the built-in scripts.
        launchEntryPage(*this);
    }

    logMessage(kLogAlways, "OstrelRuntimeVersion:%s(%s%s) %s", kRuntimeVersion, kRuntimeBuild, kRuntimeBuildSuffix, kRuntimeArchitecture);
    runBuiltinScripts();
    m_frameCounter.reset();
    m_presentCounter.reset();
}

void NativeContext::runBuiltinScripts()
{
    if (!m_scriptEngine)
        return;
    const bool haveScripts = g_builtinScripts && g_builtinScripts->inflate();
    auto run = [this, haveScripts](const char* url) {
        if (!haveScripts)
            return;
        const std::string_view source = g_builtinScripts->script(url);
        if (source.empty())
            logMessage(kLogError, "NativeContext: built-in script %s is missing", url);
        else
            m_scriptEngine->runScript(source, url, 0);
    };
    if (m_runtimeMode != 1) {
        run(kXmlParserScript);
        run(kWebGameScript);
    }
    if (m_runtimeMode != 0) {
        run(kMiniGameScript);
        CoreObject::loadPlugin(*m_scriptEngine);
    }
    if (haveScripts)
        g_builtinScripts->release();
    if (m_runtimeMode == 1) {
        if (m_coreObject)
            m_coreObject->callMethod(ScriptValueType::Undefined, "launch", 0, nullptr);
    }
    // Modes 0 and 2 let the entry page's scripts run from here on; the page
    // itself is parsed when the launcher has it.
    if (m_runtimeMode != 1 && m_domParser)
        m_domParser->startScripts();
}

void NativeContext::pause()
{
    m_started = false;
    if (m_timers)
        m_timers->pause();
    if (m_network)
        m_network->pause();
    if (m_mediaSystem)
        m_mediaSystem->pause();
    if (m_coreObject)
        m_coreObject->callMethod(ScriptValueType::Undefined, "onPause", 0, nullptr);
    if (m_splash)
        m_splash->onPause();
    // A paused game may be ended without another frame: what the page has
    // stored, its onPause handler included, is written now.
    LocalStorage::writeCurrentChangesNow();
}

void NativeContext::resume()
{
    m_started = true;
    if (m_timers)
        m_timers->resume();
    if (m_network)
        m_network->resume();
    if (m_mediaSystem)
        m_mediaSystem->resume();
    if (m_coreObject)
        m_coreObject->callMethod(ScriptValueType::Undefined, "onResume", 0, nullptr);
    if (m_splash)
        m_splash->onResume();
    m_frameCounter.reset();
    m_presentCounter.reset();
}

void NativeContext::stop(OptionsOnStop options)
{
    m_state = kStateStopped;
    m_started = false;
    stopServices();
    if (options == OptionsOnStop::kClear)
        clearOptions();
}

void NativeContext::stopServices()
{
    // The handler belongs to the context that started last; a context stopped
    // after a newer one started leaves the newer one's handler alone.
    if (stageContext() == this)
        setRotatedStageHandler({});
    m_splash.reset();
    if (m_scriptEngine)
        m_scriptEngine->shutdown();
    m_coreObject.reset();
    m_scriptEngine.reset();
    m_timers.reset();
    if (m_network)
        m_network->stop();
    m_network.reset();
    m_domParser.reset();
    m_touchSystem.reset();
    // The script engine is gone, so ending an edit here reports nothing.
    if (m_textInput)
        std::exchange(m_textInput, nullptr)->releaseRef();
    m_mediaSystem.reset();
    // Deleting the task system shuts the worker pool down and drops the
    // completions still queued, host-to-script calls among them.
    m_taskSystem.reset();
    // No file task runs any more; a later runtime in mode 0 has no roots.
    FileSystem::clearRoots();
    // The script engine is gone, so every finalized node, filter and bitmap
    // data is queued by now: the shutdown flushes them. A list made by nrInit
    // without the option is shut down too, so none outlives its runtime.
    if (m_nativeRender || m_nativeRenderActive) {
        nrShutdown();
        m_nativeRenderActive = false;
    }
    m_imageCache.reset();
    // The font cache's text texture lives in the engine's share group, so it
    // is deleted while the screen context is current.
    if (m_screenContext)
        m_screenContext->makeCurrent();
    clearFontCache();
    m_shared2dContext.reset();
    Log::closeLogFile();
    dismissAlerts();
    IndexedDB::closeAll();
    LocalStorage::close();
    m_imageSystem.reset();
    if (ExternalInterface::runtime() == this)
        ExternalInterface::setRuntime(nullptr);
}

} // namespace ostrel
