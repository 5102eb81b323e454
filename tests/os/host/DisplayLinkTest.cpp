/*
 * Feeds made-up refresh times to a refresh source and checks on which of them a display link's
 * callback fires. The fixture owns the source and the lists the callbacks write to; a test creates
 * a link, sets its rate, adds it to the source and then runs numbered refreshes. No real clock is
 * involved, so the expected numbers and timestamps are exact.
 */
#include "os/host/DisplayLink.h"
#include "os/host/DisplayRefresh.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace host {
namespace {

using std::chrono::steady_clock;

// The callback reads m_refreshNumber while refresh() is running, so the number has to be set
// before each refresh.
class DisplayLinkTest : public ::testing::Test {
protected:
    // Runs `count` refreshes one period apart and returns the refresh numbers
    // at which the link fired.
    std::vector<int> runRefreshes(int count)
    {
        // Numbers start again at 0 on each call while m_fired keeps growing, so a second call in
        // one test would return both runs.
        for (int i = 0; i < count; ++i) {
            m_refreshNumber = i;
            m_refresh.refresh(timeOf(i));
        }
        return m_fired;
    }
    // Refresh 0 falls one period after the clock's epoch, so its time can be told from a default
    // time_point; refresh 2 falls three periods after it.
    static steady_clock::time_point timeOf(int refresh) { return steady_clock::time_point {} + DisplayLink::kRefreshPeriod * (refresh + 1); }

    std::shared_ptr<DisplayLink> makeLink()
    {
        return DisplayLink::create([this](DisplayLink& link) {
            m_fired.push_back(m_refreshNumber);
            m_timestamps.push_back(link.timestamp());
        });
    }

    DisplayRefresh m_refresh;
    int m_refreshNumber = 0;
    std::vector<int> m_fired;
    std::vector<steady_clock::time_point> m_timestamps;
};

TEST_F(DisplayLinkTest, FiresOnEveryRefreshWithTheRefreshTime)
{
    auto link = makeLink();
    ASSERT_TRUE(link->addToRunLoop(m_refresh));
    EXPECT_EQ(runRefreshes(3), (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ(m_timestamps, (std::vector<steady_clock::time_point> { timeOf(0), timeOf(1), timeOf(2) }));
    EXPECT_EQ(link->targetTimestamp(), timeOf(3));
}

TEST_F(DisplayLinkTest, FrameIntervalSetsTheRate)
{
    auto link = makeLink();
    ASSERT_TRUE(link->setFrameInterval(3));
    ASSERT_TRUE(link->addToRunLoop(m_refresh));
    // The first refresh fires, then every third. The last firing is at 9, so the next target is 9
    // + 3 = 12, past the ten refreshes run.
    EXPECT_EQ(runRefreshes(10), (std::vector<int> { 0, 3, 6, 9 }));
    EXPECT_EQ(link->targetTimestamp(), timeOf(12));
}

TEST_F(DisplayLinkTest, AnIntervalBelowOneIsRefusedAndTheLinkKeepsFiring)
{
    // A game asking for more than 60 frames a second truncates its interval
    // to 0; the link must go on firing every refresh rather than stall.
    auto link = makeLink();
    ASSERT_TRUE(link->setFrameInterval(2));
    EXPECT_FALSE(link->setFrameInterval(0));
    EXPECT_FALSE(link->setFrameInterval(-1));
    EXPECT_EQ(link->frameInterval(), 2);
    ASSERT_TRUE(link->setFrameInterval(1));
    ASSERT_TRUE(link->addToRunLoop(m_refresh));
    EXPECT_EQ(runRefreshes(3), (std::vector<int> { 0, 1, 2 }));
}

TEST_F(DisplayLinkTest, PreferredFramesPerSecondGivesTheNearestInterval)
{
    // The interval is 60 divided by the rate, rounded and at least 1: 25 gives 2.4 and so 2, 59
    // gives 1.02 and so 1, 120 gives 0.5 and so 1. A rate of 0 is accepted and fires on every
    // refresh.
    const std::vector<std::pair<int, int>> cases = { { 0, 1 }, { 60, 1 }, { 120, 1 }, { 59, 1 }, { 30, 2 }, { 25, 2 }, { 20, 3 }, { 1, 60 } };
    for (auto [fps, interval] : cases) {
        auto link = makeLink();
        ASSERT_TRUE(link->setPreferredFramesPerSecond(fps)) << fps;
        EXPECT_EQ(link->frameInterval(), interval) << fps;
        // The rate reads back as it was asked for, even where the interval cannot meet it.
        EXPECT_EQ(link->preferredFramesPerSecond(), fps);
    }
    auto link = makeLink();
    EXPECT_FALSE(link->setPreferredFramesPerSecond(-30));
    EXPECT_EQ(link->frameInterval(), 1);
}

TEST_F(DisplayLinkTest, PausedLinkSkipsRefreshesAndResumesItsBeat)
{
    auto link = DisplayLink::create([this](DisplayLink& self) {
        m_fired.push_back(m_refreshNumber);
        if (m_refreshNumber == 2)
            self.setPaused(true);
    });
    ASSERT_TRUE(link->setFrameInterval(2));
    ASSERT_TRUE(link->addToRunLoop(m_refresh));
    for (int i = 0; i < 9; ++i) {
        if (i == 6)
            link->setPaused(false);
        m_refreshNumber = i;
        m_refresh.refresh(timeOf(i));
    }
    // Paused refreshes do not count towards the interval. After firing at 2 the link still has one
    // refresh to skip; 3 to 5 pass uncounted, 6 is the skipped one and 7 fires.
    EXPECT_EQ(m_fired, (std::vector<int> { 0, 2, 7 }));
}

TEST_F(DisplayLinkTest, InvalidateFromTheCallbackStopsTheLinkAndReleasesIt)
{
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    std::weak_ptr<DisplayLink> weakLink;
    {
        auto link = DisplayLink::create([this, alive](DisplayLink& self) {
            m_fired.push_back(m_refreshNumber);
            if (m_refreshNumber == 1)
                self.invalidate();
        });
        weakLink = link;
        ASSERT_TRUE(link->addToRunLoop(m_refresh));
    }
    // Now the callback's copy is the last owner of the int, so the expired watch below shows that
    // the callback itself was destroyed.
    alive.reset();
    // The test no longer holds the link, yet it fires at 0 and 1: the refresh source keeps it
    // alive until it is invalidated, here from inside its own callback.
    EXPECT_EQ(runRefreshes(4), (std::vector<int> { 0, 1 }));
    EXPECT_TRUE(watch.expired()) << "the callback's captures outlive the invalidation";
    EXPECT_TRUE(weakLink.expired()) << "the refresh keeps an invalidated link";
    EXPECT_EQ(m_refresh.linkCount(), 0u);
}

TEST_F(DisplayLinkTest, ALinkIsAddedOnceAndNotAfterInvalidation)
{
    auto link = makeLink();
    EXPECT_TRUE(link->addToRunLoop(m_refresh));
    EXPECT_FALSE(link->addToRunLoop(m_refresh));
    // A double registration would show up as each number listed twice.
    EXPECT_EQ(runRefreshes(2), (std::vector<int> { 0, 1 }));

    auto late = makeLink();
    late->invalidate();
    EXPECT_FALSE(late->addToRunLoop(m_refresh));
    EXPECT_EQ(m_refresh.linkCount(), 1u);
}

TEST_F(DisplayLinkTest, LinkAddedDuringARefreshStartsOnTheNext)
{
    std::shared_ptr<DisplayLink> second;
    auto first = DisplayLink::create([&](DisplayLink&) {
        if (!second) {
            second = makeLink();
            ASSERT_TRUE(second->addToRunLoop(m_refresh));
        }
    });
    ASSERT_TRUE(first->addToRunLoop(m_refresh));
    // The first link records nothing, so both numbers come from the second, which was added while
    // refresh 0 was under way.
    EXPECT_EQ(runRefreshes(3), (std::vector<int> { 1, 2 }));
}

} // namespace
} // namespace host
