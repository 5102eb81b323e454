#pragma once

#include "engine/runtime/NativeContext.h"

#include <memory>

namespace foundation {
class SerialQueue;
}

namespace ostrel {

class OstrelNativePlayer_ios;

// The runtime context of this platform: adds debug-mode detection, the script
// engine's creation and the script-thread queue on which the network receives
// its callbacks. The motion sensors live in the base context, made last at its
// start.
//
// Thread: main thread only (the queue's blocks run on its own thread).
class iOSNativeContext final : public NativeContext {
public:
    // The name of the queue on which network callbacks arrive.
    static constexpr const char* kScriptThreadQueueName = "com.ostrel.jsthread";
    // The folder in Documents whose presence switches debug mode on.
    static constexpr const char* kDebugMarkerFolder = "ostrel_internal";

    // All members empty, state 0, the current-context pointer set to this
    // context; then the screen GL context is made with `factory`
    // (ScreenGLContext::create when empty).
    explicit iOSNativeContext(ScreenContextFactory factory = {});
    // Releases the platform members first, then the base members.
    ~iOSNativeContext() override;

    // Detects debug mode, makes the script engine and the queue, then starts
    // the runtime. False when the base start fails (no screen GL context).
    [[nodiscard]] bool start() override;
    // After the page turned its screen canvas by another quarter turn: the
    // view keeps its frame (the turned picture is drawn where the page put
    // it) and the script's "onResize" gets the view's size in points.
    void fitRotatedStage(int32_t viewWidth, int32_t viewHeight) override;

    // The owning player, set by the player after construction; not owned (the
    // player owns the context).
    void setPlayer(OstrelNativePlayer_ios* player) { m_player = player; }
    [[nodiscard]] OstrelNativePlayer_ios* player() const { return m_player; }
    // The queue "com.ostrel.jsthread"; null before start.
    [[nodiscard]] foundation::SerialQueue* scriptThreadQueue() const { return m_scriptThreadQueue.get(); }

private:
    void detectDebugMode();

    OstrelNativePlayer_ios* m_player = nullptr;
    std::unique_ptr<foundation::SerialQueue> m_scriptThreadQueue;
    // The stage's quarter turns when the page last heard of a refit.
    int32_t m_fittedQuarterTurns = 0;
};

} // namespace ostrel
