#pragma once

#include "os/foundation/NotificationCenter.h"

#include <functional>
#include <memory>

namespace ostrel {

class OstrelNativePlayer_ios;

// A display link as the ticker sees it: something that calls back once every
// `frameInterval` screen refreshes on the main run loop until invalidated.
class TickerDisplayLink {
public:
    virtual ~TickerDisplayLink() = default;
    // Stops the callbacks for good.
    virtual void invalidate() = 0;
};

// The ticker finds its display link class at run time, the way the engine
// looks the platform's class up by name: the host program registers the
// class (its factory) at start. Without one the ticker runs no frames.
// `callback` must be called on the main thread; the link is made with
// `frameInterval` (at least 1) and added to the main run loop.
using DisplayLinkClass = std::function<std::unique_ptr<TickerDisplayLink>(int frameInterval, std::function<void()> callback)>;

// Drives the player: one update per display-link callback, or a reload when
// the runtime asked for one. Frames are skipped while the app is not active;
// the link keeps running.
//
// Thread: main thread only.
class OstrelRenderTicker {
public:
    static constexpr const char* kDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
    static constexpr const char* kWillResignActiveNotification = "UIApplicationWillResignActiveNotification";

    // Installs the display link class (an empty function removes it). Main
    // thread, before the first startMainLoop.
    static void setDisplayLinkClass(DisplayLinkClass linkClass);

    // Interval 1; observes the application's activation notifications. The
    // view layer keeps no application state, so a ticker starts out active:
    // the host makes tickers only while the app is in front (at launch, the
    // notification that it became active follows at once).
    OstrelRenderTicker();
    ~OstrelRenderTicker();
    OstrelRenderTicker(const OstrelRenderTicker&) = delete;
    OstrelRenderTicker& operator=(const OstrelRenderTicker&) = delete;

    // Keeps the player (not owned; it must outlive the loop), drops any
    // running link and starts a new one at the current interval.
    void startMainLoop(OstrelNativePlayer_ios& player);
    // Invalidates and drops the link.
    void stopMainLoop();
    // Restarts the link at whole screen refreshes per frame: seconds × 60,
    // truncated, but never below 1 (rates above 60 run at every refresh).
    void setAnimationInterval(double seconds);
    // The display link's callback.
    void doCaller();

    // The refreshes per frame for an animation interval in seconds.
    [[nodiscard]] static int frameIntervalForSeconds(double seconds);

    int interval() const { return m_interval; }
    bool isAppActive() const { return m_appActive; }
    bool isRunning() const { return m_displayLink != nullptr; }

private:
    void startMainLoopInner();

    std::unique_ptr<TickerDisplayLink> m_displayLink;
    int m_interval = 1;
    bool m_appActive = false;
    OstrelNativePlayer_ios* m_player = nullptr;
    foundation::ObserverToken m_becomeActiveObserver;
    foundation::ObserverToken m_resignActiveObserver;
    // Set while alive; the link's callback checks it so that a callback
    // arriving after the ticker is gone does nothing.
    std::shared_ptr<OstrelRenderTicker*> m_self;
};

} // namespace ostrel
