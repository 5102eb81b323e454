#pragma once

#include "engine/base/Log.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/base/StageMetrics.h"
#include "engine/files/FileUtils.h"
#include "engine/player/OstrelEAGLView.h"
#include "engine/player/OstrelNativePlayer.h"
#include "engine/player/OstrelRTRootView.h"
#include "engine/player/OstrelRenderTicker.h"
#include "engine/runtime/CoreObject.h"
#include "engine/runtime/ExternalInterface.h"
#include "engine/runtime/FpsBoard.h"
#include "engine/runtime/NativeContext.h"
#include "os/foundation/NotificationCenter.h"
#include "os/foundation/Reachability.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SystemLog.h"
#include "os/gl/FrameSink.h"
#include "os/ui/Application.h"
#include "os/ui/Screen.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::testing {

inline void drainMainRunLoop()
{
    using namespace std::chrono_literals;
    while (foundation::RunLoop::main().runOnce(0ms)) { }
}

// Sets the view layer's main screen: size in points, scale and safe area.
inline void configureMainScreen(double width, double height, double scale, ui::EdgeInsets insets = {})
{
    ui::Screen& screen = ui::Screen::mainScreen();
    screen.setBounds(ui::Size { width, height });
    screen.setScale(scale);
    screen.setSafeAreaInsets(insets);
}

// The ticker's display link class for tests: links fire only when the test
// says so, the way the screen would refresh.
class ManualDisplayLinks {
public:
    struct State {
        std::function<void()> callback;
        int frameInterval = 1;
        bool valid = true;
    };

    ManualDisplayLinks()
    {
        OstrelRenderTicker::setDisplayLinkClass([this](int frameInterval, std::function<void()> callback) {
            auto state = std::make_shared<State>();
            state->callback = std::move(callback);
            state->frameInterval = frameInterval;
            m_links.push_back(state);
            return std::make_unique<Link>(state);
        });
    }
    ~ManualDisplayLinks() { OstrelRenderTicker::setDisplayLinkClass({}); }
    ManualDisplayLinks(const ManualDisplayLinks&) = delete;
    ManualDisplayLinks& operator=(const ManualDisplayLinks&) = delete;

    // Fires every valid link once, as one screen refresh; returns how many.
    int refresh()
    {
        int fired = 0;
        const auto links = m_links;
        for (const auto& state : links) {
            if (!state->valid)
                continue;
            std::function<void()> callback = state->callback;
            callback();
            ++fired;
        }
        return fired;
    }
    void refresh(int times)
    {
        for (int i = 0; i < times; ++i)
            refresh();
    }
    int validCount() const
    {
        int count = 0;
        for (const auto& state : m_links)
            count += state->valid ? 1 : 0;
        return count;
    }
    // The interval of the newest link; 0 before any.
    int lastInterval() const { return m_links.empty() ? 0 : m_links.back()->frameInterval; }
    size_t createdCount() const { return m_links.size(); }

private:
    class Link final : public TickerDisplayLink {
    public:
        explicit Link(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {
        }
        ~Link() override { m_state->valid = false; }
        void invalidate() override { m_state->valid = false; }

    private:
        std::shared_ptr<State> m_state;
    };

    std::vector<std::shared_ptr<State>> m_links;
};

// Counts the frames presented to it and keeps the last.
class CountingSink final : public gl::FrameSink {
public:
    bool presentFrame(const gl::RgbaImage& frame) override
    {
        ++frames;
        last = frame;
        return true;
    }
    int frames = 0;
    gl::RgbaImage last;
};

// A sandbox of its own, empty options, a clean external-interface registry,
// a landscape screen of 812 x 375 points at scale 2, the network fixed as
// reachable and manual display links. The player, when a test made one, is
// destroyed afterwards.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearOptions();
        m_savedLevel = logLevel();
        foundation::setHomeDirectory(home.path().string());
        FileUtils::shared().reset();
        ExternalInterface::reset();
        ExternalInterface::setRuntime(nullptr);
        NativeContext::setBuiltinScriptSource(nullptr);
        CoreObject::setScreenFacts({});
        DARIzuduRaz::resetGameStartedForTesting();
        configureMainScreen(812, 375, 2);
        ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::LandscapeRight);
        foundation::ReachabilitySource::shared().setFlags(foundation::kReachabilityReachable);
        drainMainRunLoop();
    }

    void TearDown() override
    {
        destroyPlayer();
        drainMainRunLoop();
        ExternalInterface::reset();
        drainMainRunLoop();
        clearOptions();
        FileUtils::shared().reset();
        foundation::ReachabilitySource::shared().detectFromSystem();
        foundation::setHomeDirectory("");
        resetStageMetrics(nullptr);
        CoreObject::setScreenFacts({});
        setLogLevel(m_savedLevel);
    }

    // The player singleton with its GL view presenting into `sink`.
    OstrelNativePlayer_ios& makePlayer()
    {
        OstrelNativePlayer_ios* player = OstrelNativePlayer_ios::getInstance();
        player->glView()->setDrawableSink(&sink);
        return *player;
    }

    // Starts the player and lays the game view out, as the first layout pass
    // after the start would.
    OstrelNativePlayer_ios& startPlayer()
    {
        OstrelNativePlayer_ios& player = makePlayer();
        player.start();
        layOut(player);
        return player;
    }

    static void layOut(OstrelNativePlayer_ios& player)
    {
        player.glView()->setNeedsLayout();
        player.glView()->layoutIfNeeded();
    }

    void destroyPlayer()
    {
        if (OstrelNativePlayer_ios::hasInstance())
            OstrelNativePlayer_ios::getInstance()->destroy();
    }

    TestFolder home;
    foundation::SystemLogCapture log;
    ManualDisplayLinks links;
    CountingSink sink;

private:
    int m_savedLevel = kLogWarning;
};

} // namespace ostrel::testing
