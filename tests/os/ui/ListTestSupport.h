#pragma once

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Application.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace ui::test {

// A shown window on the manual clock, for lists that scroll, glide and
// animate: advance() moves time on and runs what fell due.
class ListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::setClock(&m_clock);
        window->setFrame({0, 0, 320, 480});
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // Glides a failed test left running end before the clock goes.
        advance(std::chrono::seconds(2));
        window->setHidden(true);
        foundation::setClock(nullptr);
    }

    void advance(std::chrono::nanoseconds total)
    {
        using namespace std::chrono_literals;
        for (auto done = 0ns; done < total; done += 10ms) {
            m_clock.advance(10ms);
            foundation::RunLoop::main().runOnce(0ms);
        }
    }

    // A finger drag from one screen point to another in four moves.
    void drag(Point from, Point to, int64_t id = 7)
    {
        Application& app = Application::shared();
        app.sendTouch(id, TouchPhase::Began, from, 1);
        for (int step = 1; step <= 4; ++step) {
            const double share = step / 4.0;
            app.sendTouch(id, TouchPhase::Moved, {from.x + (to.x - from.x) * share, from.y + (to.y - from.y) * share}, 1);
        }
        app.sendTouch(id, TouchPhase::Ended, to, 1);
    }

    foundation::ManualClock m_clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
};

} // namespace ui::test
