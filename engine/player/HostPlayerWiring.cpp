/*
 * Connects the engine's player to the host's run loop, presenter and windows. The ticker gets a
 * factory that wraps a host display link for it, the game view gets a frame sink and a placement
 * callback, and a controller whose view is in no window gets one of its own. The placement
 * callback refers to the loop's presenter, so it is valid only as long as that loop.
 */
#include "engine/player/HostPlayerWiring.h"

#include "engine/player/OstrelEAGLView.h"
#include "engine/player/OstrelNativeIOS.h"
#include "engine/player/OstrelNativePlayer.h"
#include "engine/player/OstrelRenderTicker.h"
#include "os/foundation/SystemLog.h"
#include "os/host/DisplayLink.h"
#include "os/host/MainLoop.h"
#include "os/ui/Screen.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include <cmath>

namespace ostrel {
namespace {

// The host's display link in the shape the engine's ticker expects.
class HostTickerLink final : public TickerDisplayLink {
public:
    explicit HostTickerLink(std::shared_ptr<host::DisplayLink> link)
        : m_link(std::move(link))
    {
    }
    // The link is shared, so dropping this pointer need not end it; it is invalidated explicitly,
    // possibly a second time after invalidate().
    ~HostTickerLink() override { m_link->invalidate(); }
    void invalidate() override { m_link->invalidate(); }

private:
    std::shared_ptr<host::DisplayLink> m_link;
};

} // namespace

void installHostDisplayLinkClass()
{
    OstrelRenderTicker::setDisplayLinkClass([](int frameInterval, std::function<void()> callback) {
        auto link = host::DisplayLink::create([callback = std::move(callback)](host::DisplayLink&) { callback(); });
        if (!link->setFrameInterval(frameInterval))
            foundation::systemLog("frame interval " + std::to_string(frameInterval) + " refused; using 1");
        link->addToRunLoop();
        return std::make_unique<HostTickerLink>(std::move(link));
    });
}

void presentGameViewOnHost(host::MainLoop& loop)
{
    OstrelNativePlayer_ios* player = OstrelNativePlayer_ios::getInstance();
    if (!player || !player->glView())
        return;
    const std::shared_ptr<OstrelEAGLView>& glView = player->glView();
    host::FramePresenter& presenter = loop.presenter();
    const double scale = loop.screen().scale();
    // The view passes the sink on while laying out, so it takes effect at the next layout.
    glView->setDrawableSink(&presenter);
    // Points become whole pixels, rounded to the nearest: y 20.5 at scale 3 is 61.5 and gives 62.
    glView->setPlacementHandler([&presenter, scale](const ui::Rect& rect) {
        presenter.setGameFrameOrigin(static_cast<int>(std::lround(rect.minX() * scale)),
            static_cast<int>(std::lround(rect.minY() * scale)));
    });
}

void showControllerInWindow(OstrelNativeIOS& engine, const std::shared_ptr<ui::ViewController>& controller)
{
    if (!controller || controller->view()->window())
        return;
    auto window = std::make_shared<ui::Window>(ui::Screen::mainScreen().bounds());
    window->setBackgroundColor(ui::Color::colorWithWhite(0, 0));
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    engine.setWindow(std::move(window));
}

} // namespace ostrel
