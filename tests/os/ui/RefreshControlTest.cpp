#include "os/ui/ImageView.h"
#include "os/ui/RefreshControl.h"
#include "os/ui/ScrollView.h"

#include "ListTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace ui {
namespace {

using namespace std::chrono_literals;

class RefreshControlTest : public test::ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        scroll->setContentSize({200, 600});
        window->addSubview(scroll);
    }

    // Drags the content by dy points (positive pulls it down).
    void pull(double dy)
    {
        const double from = dy > 0 ? 10 : 290;
        drag({100, from}, {100, from + dy});
    }

    std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>(Rect(0, 0, 200, 300));
    int runs = 0;
};

TEST_F(RefreshControlTest, HeaderRunsItsHandlerOncePastTheThreshold)
{
    auto header = std::make_shared<RefreshHeader>([this] { ++runs; });
    scroll->setRefreshHeader(header);
    EXPECT_EQ(header->frame(), (Rect {0, -RefreshComponent::kHeight, 200, RefreshComponent::kHeight}));

    // Pulled 80 points, the content moves 40: short of the 54-point header.
    pull(80);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(header->state(), RefreshState::Idle);
    EXPECT_EQ(scroll->contentOffset().y, 0);

    // Pulled 160, the content moves 80 and the release starts refreshing; the
    // content rests with the header in sight.
    pull(160);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(header->state(), RefreshState::Refreshing);
    EXPECT_EQ(scroll->contentInset().top, RefreshComponent::kHeight);
    EXPECT_EQ(scroll->contentOffset().y, -RefreshComponent::kHeight);

    // Pulls while it refreshes start nothing more.
    pull(160);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(scroll->contentOffset().y, -RefreshComponent::kHeight);

    // Ended, it gives the inset back and the content glides home.
    header->endRefreshing();
    EXPECT_EQ(header->state(), RefreshState::Idle);
    EXPECT_EQ(scroll->contentInset().top, 0);
    advance(300ms);
    EXPECT_EQ(scroll->contentOffset().y, 0);

    pull(160);
    EXPECT_EQ(runs, 2);
}

TEST_F(RefreshControlTest, ARefreshEndedBeforeTheContentMovedLeavesItAtRest)
{
    auto header = std::make_shared<RefreshHeader>([this] { ++runs; });
    scroll->setRefreshHeader(header);
    // Started in code, the content glides down to show the header; a quick
    // answer ends the refresh before the glide has moved it.
    header->beginRefreshing();
    EXPECT_EQ(runs, 1);
    header->endRefreshing();
    advance(300ms);
    EXPECT_EQ(scroll->contentInset().top, 0);
    EXPECT_EQ(scroll->contentOffset().y, 0);
}

TEST_F(RefreshControlTest, NoMoreDataStopsTheFooterUntilReset)
{
    auto footer = std::make_shared<RefreshFooter>([this] { ++runs; });
    scroll->setRefreshFooter(footer);
    EXPECT_EQ(footer->frame().origin.y, 600);
    scroll->setContentOffset({0, 300});

    pull(-160);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(footer->state(), RefreshState::Refreshing);
    EXPECT_EQ(scroll->contentOffset().y, 300 + RefreshComponent::kHeight);

    footer->endRefreshingWithNoMoreData();
    EXPECT_EQ(footer->state(), RefreshState::NoMoreData);
    EXPECT_EQ(scroll->contentInset().bottom, 0);
    advance(300ms);
    EXPECT_EQ(scroll->contentOffset().y, 300);

    pull(-160);
    footer->beginRefreshing();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(footer->state(), RefreshState::NoMoreData);

    footer->resetNoMoreData();
    EXPECT_EQ(footer->state(), RefreshState::Idle);
    advance(300ms);
    pull(-160);
    EXPECT_EQ(runs, 2);

    // More rows move the footer below them.
    scroll->setContentSize({200, 900});
    EXPECT_EQ(footer->frame().origin.y, 900);
}

TEST_F(RefreshControlTest, AnimatedImagesFollowThePullAndCycleWhileRefreshing)
{
    auto first = Image::imageWithColor(Color::redColor(), {10, 10});
    auto second = Image::imageWithColor(Color::greenColor(), {10, 10});
    auto header = std::make_shared<RefreshHeader>([this] { ++runs; });
    header->setImages(RefreshState::Idle, {first, second}, 1.0);
    header->setImages(RefreshState::Refreshing, {first, second}, 1.0);
    scroll->setRefreshHeader(header);

    // At rest the image and the alpha follow how far the header shows.
    scroll->setContentOffset({0, -20});
    EXPECT_EQ(header->animationView().image(), first);
    EXPECT_NEAR(header->alpha(), 20.0 / 54, 1e-9);
    scroll->setContentOffset({0, -40});
    EXPECT_EQ(header->animationView().image(), second);

    // Refreshing, the two images take turns every half second.
    header->beginRefreshing();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(header->alpha(), 1);
    EXPECT_EQ(header->animationView().image(), first);
    advance(520ms);
    EXPECT_EQ(header->animationView().image(), second);
    advance(500ms);
    EXPECT_EQ(header->animationView().image(), first);
    EXPECT_EQ(scroll->contentOffset().y, -RefreshComponent::kHeight);
}

} // namespace
} // namespace ui
