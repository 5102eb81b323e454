/*
 * Turns display link callbacks into player frames. startMainLoop stores the player and creates a
 * link through the registered factory; each callback then reaches doCaller, which skips the frame,
 * reloads or updates. An interval is fixed when its link is made, so changing it means replacing
 * the link.
 */
#include "engine/player/OstrelRenderTicker.h"

#include "engine/base/Log.h"
#include "engine/player/OstrelNativePlayer.h"
#include "engine/runtime/NativeContext.h"

#include <cmath>

namespace ostrel {
namespace {

constexpr double kScreenRefreshesPerSecond = 60;

DisplayLinkClass& displayLinkClass()
{
    static DisplayLinkClass linkClass;
    return linkClass;
}

} // namespace

void OstrelRenderTicker::setDisplayLinkClass(DisplayLinkClass linkClass)
{
    displayLinkClass() = std::move(linkClass);
}

int OstrelRenderTicker::frameIntervalForSeconds(double seconds)
{
    // A hair of slack keeps 1/30 s from truncating to 1 through rounding in
    // the division that made it.
    const double refreshes = std::floor(seconds * kScreenRefreshesPerSecond + 1e-6);
    // Written as a negated comparison so that NaN also ends up at 1, along with zero and negative
    // intervals.
    if (!(refreshes >= 1))
        return 1;
    // Keeps the cast below within the range of int, even for an infinite interval.
    if (refreshes > 1e6)
        return 1000000;
    return static_cast<int>(refreshes);
}

OstrelRenderTicker::OstrelRenderTicker()
    : m_appActive(true)
    , m_self(std::make_shared<OstrelRenderTicker*>(this))
{
    // Both callbacks capture a bare this, so the destructor has to remove them.
    auto& center = foundation::NotificationCenter::defaultCenter();
    m_becomeActiveObserver = center.addObserver(kDidBecomeActiveNotification,
        [this](const foundation::Notification&) { m_appActive = true; });
    m_resignActiveObserver = center.addObserver(kWillResignActiveNotification,
        [this](const foundation::Notification&) { m_appActive = false; });
}

OstrelRenderTicker::~OstrelRenderTicker()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.removeObserver(m_becomeActiveObserver);
    center.removeObserver(m_resignActiveObserver);
    stopMainLoop();
}

void OstrelRenderTicker::startMainLoop(OstrelNativePlayer_ios& player)
{
    m_player = &player;
    stopMainLoop();
    startMainLoopInner();
}

void OstrelRenderTicker::startMainLoopInner()
{
    const DisplayLinkClass& linkClass = displayLinkClass();
    if (!linkClass) {
        logMessage(kLogError, "OstrelRenderTicker: no display link class, frames will not run");
        return;
    }
    std::weak_ptr<OstrelRenderTicker*> weakSelf = m_self;
    m_displayLink = linkClass(m_interval, [weakSelf] {
        if (std::shared_ptr<OstrelRenderTicker*> self = weakSelf.lock())
            (*self)->doCaller();
    });
}

void OstrelRenderTicker::stopMainLoop()
{
    if (!m_displayLink)
        return;
    m_displayLink->invalidate();
    m_displayLink.reset();
}

void OstrelRenderTicker::setAnimationInterval(double seconds)
{
    stopMainLoop();
    m_interval = frameIntervalForSeconds(seconds);
    // Starts a link even if none was running; until startMainLoop has supplied a player, doCaller
    // returns early.
    startMainLoopInner();
}

void OstrelRenderTicker::doCaller()
{
    if (!m_appActive || !m_player)
        return;
    NativeContext* context = m_player->getContext();
    // A callback does one or the other, so the reload takes the place of that frame's update. A
    // null context goes to update.
    if (context && context->isReloadRequested())
        m_player->reload();
    else
        m_player->update();
}

} // namespace ostrel
