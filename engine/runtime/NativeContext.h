#pragma once

#include "engine/base/FpsCounter.h"
#include "engine/base/Performance.h"
#include "engine/net/ResourceCacheSource.h"
#include "engine/render/canvas/CanvasHost.h"
#include "engine/render/gl/ScreenContextSource.h"
#include "engine/render/image/ImageSystem.h"
#include "engine/runtime/ExternalInterfaceRuntime.h"
#include "engine/script/ScriptEngineHost.h"
#include "engine/script/ScriptRefs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ostrel {

class AsyncTaskSystem;
class CanvasRenderingContext2D;
class DomParser;
class GLContext;
class HTMLCanvasElement;
class ImageCache;
class ImageSystem;
class MediaSystem;
class Network;
class OstrelSplash;
class ResourceCache;
class ScriptEngine;
class Sensors;
class Shared2dContext;
class TextInput;
class TextInputHost;
class Timers;
class TouchSystem;

// The program's built-in scripts, kept as one compressed block. The runtime
// inflates the block once per launch and evaluates the scripts its mode needs,
// by their URLs ("ostrel://native/WebGame.js", …). The scripts' module installs
// the source with NativeContext::setBuiltinScriptSource; without one the
// launch evaluates nothing.
class BuiltinScriptSource {
public:
    virtual ~BuiltinScriptSource() = default;
    // Inflates the block into one buffer; false when it cannot (nothing is
    // evaluated then). Main thread.
    virtual bool inflate() = 0;
    // The source of the script with that URL, valid until release(); empty
    // when the block has no such script.
    [[nodiscard]] virtual std::string_view script(std::string_view url) const = 0;
    // Frees the inflated buffer.
    virtual void release() = 0;
};

// What the runtime needs of the player's frame ticker: the pace a game asks
// for. The player implements it. Main thread.
class FramePacer {
public:
    virtual ~FramePacer() = default;
    // Runs frames every `seconds` (at least one screen refresh apart).
    virtual void setAnimationInterval(double seconds) = 0;
};

// The one runtime of a running game: owns every engine service, starts them in
// a fixed order, runs the built-in scripts and the game's entry, keeps the
// state the host sees ("starting", "running") and performs one frame per tick.
// The player creates, starts, ticks, pauses, resumes, stops and destroys it.
// The runtime's own objects reach it through NativeContext::current(); the
// lower layers see only the small interfaces they own (the script engine's
// host, the resource cache, screen context, image system and canvas sources),
// which the context installs when it is made.
//
// Thread: main (script) thread only. Workers reach the context only by queuing
// task-system completions, which the tick runs (and, through the player, the
// main thread's idle turns between frames).
class NativeContext : public ScriptEngineHost,
                      public ExternalInterfaceRuntime,
                      public ResourceCacheSource,
                      public ScreenContextSource,
                      public ImageSystemSource,
                      public CanvasHost {
public:
    // Runtime states, as the host sees them.
    enum State : int32_t {
        kStateCreated = 0,
        kStateLoadError = 1,
        kStateStarting = 2,
        kStateRunning = 3,
        kStateStopped = 4,
    };

    // Whether stop() empties the runtime options (a reload keeps them).
    enum class OptionsOnStop { kKeep, kClear };

    // Makes the screen GL context. Null from the factory means no GL context
    // could be made; start() then fails.
    using ScreenContextFactory = std::function<std::unique_ptr<GLContext>()>;

    // The live context, or null. The constructor sets it, the destructor
    // clears it. Main thread.
    [[nodiscard]] static NativeContext* current();

    // Installs the built-in script block (null removes it). Not owned; it must
    // outlive every launch. Main thread.
    static void setBuiltinScriptSource(BuiltinScriptSource* source);

    NativeContext(const NativeContext&) = delete;
    NativeContext& operator=(const NativeContext&) = delete;
    // Deletes the screen GL context, clears the current-context pointer, then
    // releases the members in reverse order. The player calls stop() first.
    ~NativeContext() override;

    // Creates and starts the services in their fixed order. False (with
    // nothing started) when there is no screen GL context.
    [[nodiscard]] virtual bool start();
    // Fits the host view to a rotated stage; nothing here (the platform
    // context overrides it). Runs in a later frame after a rotating canvas
    // style transform.
    virtual void fitRotatedStage(int32_t viewWidth, int32_t viewHeight);

    // Runs the built-in scripts of the runtime mode and starts the game's
    // entry. Called by the player once after a successful start().
    void launchGame();
    // One frame; `dt` is the frame delta in seconds. Returns whether the
    // player should present (swap buffers).
    [[nodiscard]] bool tick(float dt);
    // Before the tick: re-binds the screen context's recorded framebuffer,
    // forces its viewport and scissor and clears its new-frame flag. Nothing
    // while not started.
    void beginFrame();
    // Between frames, on the main thread's idle turn: runs the queued
    // task-system completions (one budgeted pass, as the tick does) with the
    // screen context's recorded framebuffer, viewport and scissor in place.
    // Nothing while not started or while a reload is pending: those
    // completions wait for the tick.
    void runCompletionsBetweenFrames();
    void pause();
    void resume();
    // Tears the services down (state 4, not reported). The screen GL context,
    // the screen canvas, the sensors and the platform members stay until
    // destruction.
    void stop(OptionsOnStop options);

    // Stores the state and reports 1 ("@onError" with `data`, the launcher's
    // error JSON), 2 ("@onState" "starting") and 3 ("@onState" "running").
    void setState(int32_t state, const std::string& data = {});
    // Asks the player to reload; a non-empty URL becomes the option "Entry".
    void requestReload(const std::string& entryUrl);
    // Hands a touch event to the script engine; nothing without one.
    void dispatchTouches(int type, int count, const int64_t* ids, const float* xs, const float* ys);
    // Switches console lines to the host; nothing without a script engine.
    void enableConsole(bool on);
    // The network's resource cache, or null while there is no network.
    [[nodiscard]] ResourceCache* getResourceCache() override;
    // The shared 2D GL context, made on first use (null when no GL context can
    // be made). The context keeps the reference.
    [[nodiscard]] Shared2dContext* getShared2dContext() override;
    // Calls the core object's script function `name` with one number and
    // gives its result as a truth value. True when there is no core object,
    // so a frame without scripts still presents. When the core object has
    // `name` followed by "Steps", that one runs instead, one step at a time
    // (`ScriptObject::callMethodInSteps`).
    bool callCoreFunction(const char* name, double number);

    // Members, read by the services and the player. No ownership passes.
    [[nodiscard]] AsyncTaskSystem* taskSystem() const { return m_taskSystem.get(); }
    [[nodiscard]] Timers* timers() const { return m_timers.get(); }
    [[nodiscard]] ImageSystem* imageSystem() const override { return m_imageSystem.get(); }
    [[nodiscard]] MediaSystem* mediaSystem() const { return m_mediaSystem.get(); }
    [[nodiscard]] TouchSystem* touchSystem() const { return m_touchSystem.get(); }
    [[nodiscard]] Sensors* sensors() const { return m_sensors.get(); }
    [[nodiscard]] TextInput* textInput() const { return m_textInput; }
    // The player that shows the game, handed to the text input made at the
    // next start (null: no input box); not owned. Set before start.
    void setTextInputHost(TextInputHost* host) { m_textInputHost = host; }
    // The player's frame ticker (null: no player paces frames); not owned.
    void setFramePacer(FramePacer* pacer) { m_framePacer = pacer; }
    [[nodiscard]] FramePacer* framePacer() const { return m_framePacer; }
    [[nodiscard]] DomParser* domParser() const { return m_domParser.get(); }
    [[nodiscard]] Network* network() const { return m_network.get(); }
    [[nodiscard]] ImageCache* imageCache() const override { return m_imageCache.get(); }
    [[nodiscard]] GLContext* screenContext() const override { return m_screenContext.get(); }
    [[nodiscard]] OstrelSplash* splash() const { return m_splash.get(); }
    [[nodiscard]] uint32_t frameNumber() const { return m_frameNumber; }
    [[nodiscard]] ScriptEngine* scriptEngine() const { return m_scriptEngine.get(); }
    [[nodiscard]] int32_t getRuntimeMode() const { return m_runtimeMode; }
    [[nodiscard]] HTMLCanvasElement* screenCanvas() const override { return m_screenCanvas.get(); }
    // A new 300 × 150 canvas outside the page (the caller owns the returned
    // reference). With kMakeScreen it replaces the screen canvas and counts
    // as added to the document.
    enum class CanvasRole { kOffscreen, kMakeScreen };
    [[nodiscard]] ObjectRef<HTMLCanvasElement> createCanvas(CanvasRole role);
    // Makes `canvas` the screen canvas when there is none yet, or the one
    // there has left the page, and the native display list is not active;
    // the stage's design size becomes the canvas's size then. True when
    // there was no screen canvas before, or it had left the page (even when
    // the display list kept the canvas from becoming it).
    bool adoptScreenCanvas(HTMLCanvasElement* canvas) override;
    [[nodiscard]] int32_t pauseCount() const { return m_pauseCount; }
    // The player's pause nesting (only the first pause and last resume act).
    void setPauseCount(int32_t count) { m_pauseCount = count; }
    [[nodiscard]] bool isStarted() const { return m_started; }
    [[nodiscard]] bool isReloadRequested() const { return m_reloadRequested; }
    [[nodiscard]] double frameDelta() const { return m_frameDelta; }
    // Written by the player before each tick, in seconds.
    void setFrameDelta(double seconds) { m_frameDelta = seconds; }
    [[nodiscard]] FpsCounter& frameCounter() { return m_frameCounter; }
    [[nodiscard]] FpsCounter& presentCounter() { return m_presentCounter; }
    [[nodiscard]] const Performance& performance() const { return m_performance; }
    [[nodiscard]] bool isNativeRender() const { return m_nativeRender; }
    [[nodiscard]] bool isNativeRenderActive() const { return m_nativeRenderActive; }
    // Set when the script initialises the native display list.
    void setNativeRenderActive(bool on) { m_nativeRenderActive = on; }
    [[nodiscard]] int32_t getState() const { return m_state; }

    // ScriptEngineHost.
    [[nodiscard]] int runtimeMode() const override { return m_runtimeMode; }
    [[nodiscard]] bool logsExternalCalls() const override { return m_logExternalCalls; }
    void setNativeRender(bool on) override { m_nativeRender = on; }
    void setCoreObject(ScriptObject* object) override;
    [[nodiscard]] ScriptObject* coreObject() const override;
    [[nodiscard]] ScriptObject* textInputObject() const override;
    [[nodiscard]] ScriptObject* domParserObject() const override;
    [[nodiscard]] std::span<const ScriptFunctionEntry> coreFunctions() const override;
    void registerScriptClasses(JSContextRef context, JSObjectRef core) override;
    [[nodiscard]] std::optional<ScriptFileLocation> locateScriptFile(const std::string& url) override;
    void sendFpsLogToBoard(const std::string& text, int type) override;
    void reportJSError(const std::string& text) override;
    void reportConsoleToHost(bool enabled) override;

    // ExternalInterfaceRuntime.
    bool callCoreMethod(const char* method, const std::string& argument) override;

protected:
    // Sets the current-context pointer, resets the counters and the clock and
    // makes the screen GL context with `factory` (ScreenGLContext::create when
    // empty).
    explicit NativeContext(ScreenContextFactory factory = {});

    // Debug mode: the external interface logs each call.
    void setLogExternalCalls(bool on) { m_logExternalCalls = on; }
    // The platform context makes the script engine before the base start.
    void createScriptEngine();

private:
    void createServices();
    void startServices();
    void createFileSystemRoots();
    void runBuiltinScripts();
    // `frameCallbacksRan`: the page's animation-frame callbacks ran this tick.
    void renderPass(bool frameCallbacksRan);
    // Whether the screen keeps its last picture this frame in place of the
    // 2D screen canvas's, which a size set cleared and nothing drew into
    // since (see the definition).
    bool keepsLastPicture(CanvasRenderingContext2D& context, bool frameCallbacksRan);
    // The screen canvas stops being it.
    void releaseScreenCanvas();
    // Gives the screen to the page's first canvas with a context when the
    // screen canvas has left the page.
    void replaceDepartedScreenCanvas();
    // Binds the screen context's recorded framebuffer and forces its viewport
    // and scissor. Needs a screen context.
    void restoreScreenBindings();
    void stopServices();

    // Members in their fixed order; released in reverse.
    std::unique_ptr<AsyncTaskSystem> m_taskSystem;
    std::unique_ptr<Timers> m_timers;
    std::unique_ptr<ImageSystem> m_imageSystem;
    std::unique_ptr<MediaSystem> m_mediaSystem;
    // Made disabled with the services; enabled at start.
    std::unique_ptr<TouchSystem> m_touchSystem;
    // Filled by the text input service; the script's `ostrel_native.textInput`.
    TextInput* m_textInput = nullptr;
    TextInputHost* m_textInputHost = nullptr;
    FramePacer* m_framePacer = nullptr;
    // The entry page's document, with a FileSystemTasks as its host.
    ObjectRef<DomParser> m_domParser;
    std::unique_ptr<Network> m_network;
    // The native representative of the script's `ostrel_native` object (see
    // CoreObject), held from script-engine set-up until the engine shuts down.
    ScriptRef<ScriptObject> m_coreObject;
    std::unique_ptr<ImageCache> m_imageCache;
    std::unique_ptr<GLContext> m_screenContext;
    std::unique_ptr<OstrelSplash> m_splash;
    uint32_t m_frameNumber = 0;
    std::unique_ptr<ScriptEngine> m_scriptEngine;
    int32_t m_runtimeMode = 0;
    // The canvas shown on the screen (see adoptScreenCanvas, createCanvas).
    ObjectRef<HTMLCanvasElement> m_screenCanvas;
    ObjectRef<Shared2dContext> m_shared2dContext;
    int32_t m_pauseCount = 0;
    bool m_started = false;
    bool m_reloadRequested = false;
    double m_frameDelta = 0;
    FpsCounter m_frameCounter;
    FpsCounter m_presentCounter;
    Performance m_performance;
    bool m_nativeRender = false;
    bool m_nativeRenderActive = false;
    bool m_logExternalCalls = false;
    int32_t m_state = kStateCreated;
    // The frame from which the screen has kept its last picture in place of
    // a cleared one (keepsLastPicture); 0 while it keeps none.
    uint32_t m_lastPictureKeptSince = 0;
    // Made last at the first start, kept by a stop and reused by a restart;
    // released first at destruction.
    std::unique_ptr<Sensors> m_sensors;
};

} // namespace ostrel
