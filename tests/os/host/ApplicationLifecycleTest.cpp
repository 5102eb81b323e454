/*
 * Drives an application lifecycle through its public calls and compares the delegate callbacks,
 * kept as an ordered list of names, with what each transition should send. The delegate is
 * connected before launch, so launching is recorded too, and the list is cleared where only the
 * later calls matter. Together the tests pin that a jump between distant states passes through the
 * ones in between, that repeats are silent, and that nothing is sent before launch or after
 * termination.
 */
#include "os/host/ApplicationLifecycle.h"

#include "RecordingDelegate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace host {
namespace {

using Calls = std::vector<std::string>;

TEST(ApplicationLifecycleTest, LaunchThenTerminateFromActive)
{
    test::RecordingDelegate delegate;
    ApplicationLifecycle lifecycle;
    lifecycle.setDelegate(&delegate);
    lifecycle.finishLaunching();
    EXPECT_EQ(lifecycle.state(), ApplicationState::Active);
    lifecycle.terminate();
    // Quitting an active application goes the whole way down, so didEnterBackground always comes
    // before willTerminate in this sequence and the order of the list matters.
    EXPECT_EQ(delegate.calls,
        (Calls { "didFinishLaunching", "didBecomeActive", "willResignActive", "didEnterBackground", "willTerminate" }));
    EXPECT_TRUE(lifecycle.isTerminated());
}

TEST(ApplicationLifecycleTest, EventsMakeTheStepsInBetween)
{
    struct Case {
        std::string name;
        std::vector<LifecycleEvent> events;
        Calls expected; // after launching
        ApplicationState state;
    };
    using E = LifecycleEvent;
    // Each row starts from Active. EnterForeground only leads out of Background: in "repeats do
    // nothing" it comes while Inactive and adds no callback.
    const std::vector<Case> cases = {
        { "focus lost", { E::ResignActive }, { "willResignActive" }, ApplicationState::Inactive },
        { "focus lost and back", { E::ResignActive, E::BecomeActive }, { "willResignActive", "didBecomeActive" }, ApplicationState::Active },
        { "minimised from active", { E::EnterBackground }, { "willResignActive", "didEnterBackground" }, ApplicationState::Background },
        { "restored", { E::EnterBackground, E::EnterForeground }, { "willResignActive", "didEnterBackground", "willEnterForeground" },
            ApplicationState::Inactive },
        { "focus gained while minimised", { E::EnterBackground, E::BecomeActive },
            { "willResignActive", "didEnterBackground", "willEnterForeground", "didBecomeActive" }, ApplicationState::Active },
        { "repeats do nothing", { E::ResignActive, E::ResignActive, E::EnterForeground, E::EnterBackground, E::EnterBackground },
            { "willResignActive", "didEnterBackground" }, ApplicationState::Background },
        { "already active", { E::BecomeActive, E::EnterForeground }, {}, ApplicationState::Active },
    };
    for (const auto& row : cases) {
        test::RecordingDelegate delegate;
        ApplicationLifecycle lifecycle;
        lifecycle.setDelegate(&delegate);
        lifecycle.finishLaunching();
        // Launching sends didFinishLaunching and didBecomeActive; dropping them lets a row list
        // only what its own events cause.
        delegate.calls.clear();
        for (auto event : row.events)
            lifecycle.handle(event);
        EXPECT_EQ(delegate.calls, row.expected) << row.name;
        EXPECT_EQ(lifecycle.state(), row.state) << row.name;
    }
}

TEST(ApplicationLifecycleTest, TerminateFromBackgroundOnlyTerminates)
{
    test::RecordingDelegate delegate;
    ApplicationLifecycle lifecycle;
    lifecycle.setDelegate(&delegate);
    lifecycle.finishLaunching();
    lifecycle.enterBackground();
    delegate.calls.clear();
    lifecycle.terminate();
    // The second call must add nothing, and from the background no resign step is left to send.
    lifecycle.terminate();
    EXPECT_EQ(delegate.calls, (Calls { "willTerminate" }));
}

TEST(ApplicationLifecycleTest, NothingHappensBeforeLaunchOrAfterTermination)
{
    test::RecordingDelegate delegate;
    ApplicationLifecycle lifecycle;
    lifecycle.setDelegate(&delegate);
    lifecycle.becomeActive();
    lifecycle.enterBackground();
    // Before launch this is dropped like the other events, without a willTerminate.
    lifecycle.terminate();
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_FALSE(lifecycle.isLaunched());

    lifecycle.finishLaunching();
    lifecycle.terminate();
    delegate.calls.clear();
    lifecycle.finishLaunching();
    lifecycle.becomeActive();
    EXPECT_TRUE(delegate.calls.empty());
}

} // namespace
} // namespace host
