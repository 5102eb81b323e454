/*
 * Checks the title pages: the detail page with its numbered rules and picture, and the comparison
 * of two players with its crown for the higher score. The fixture fixes the screen, the
 * orientation, the logged-in player and the clock, so that sizes and fades come out the same on
 * each run. Tests script the reply first, then add the page or name the opponent, wait until the
 * data has arrived and read the labels, cells and sizes. Fades are passed with settle, which works
 * on the fixture's clock.
 */
#include "../core/PlatformApiTestSupport.h"

#include "platform/im_groups/HVLevelComparisonCell.h"
#include "platform/im_groups/HVLevelComparisonView.h"
#include "platform/im_groups/HVLevelDetailView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVUserInfo.h"

#include "os/foundation/Clock.h"
#include "os/foundation/SettleRunLoop.h"
#include "os/ui/Button.h"
#include "os/ui/Image.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/ScrollView.h"
#include "os/ui/ViewController.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>

namespace {

// Serves as the cache key of the picture. SetUp stores an image under it, so nothing has to answer
// at this address.
constexpr const char* kLevelPagesPicture = "http://127.0.0.1:1/level/rank.png";

// The title pages against the stand-in platform API on a portrait game
// whose screen's shorter side is 375 points (a 315-point panel); "me" is
// logged in, and the picture of the titles is already in the image cache,
// 100 × 200 points.
class HVLevelPagesTest : public platformtest::PlatformApiTest {
protected:
    void SetUp() override
    {
        PlatformApiTest::SetUp();
        if (HasFatalFailure())
            return;
        // Installed before a page exists, so that its animations run on the manual clock from the
        // start.
        foundation::setClock(&clock);
        ui::Screen::mainScreen().setBounds(ui::Size(375, 812));
        HVConfigure::setOrientationMask(ui::kInterfaceOrientationMaskPortrait);
        auto user = std::make_shared<HVUserInfo>();
        user->userId = "me";
        HVGlobal::global().setUserInfo(user);
        // The picture is twice as high as wide, which the expected picture height below is worked
        // out from.
        ui::ImageLoader::shared().storeImageInMemoryCache(
            ui::Image::imageWithColor(ui::Color::whiteColor(), { 100, 200 }), kLevelPagesPicture);
        host = std::make_shared<ui::View>(ui::Rect(0, 0, 315, 700));
        window->addSubview(host);
    }
    void TearDown() override
    {
        host->removeFromSuperview();
        ui::ImageLoader::shared().clearMemoryCache();
        HVGlobal::resetForTesting();
        HVConfigure::setOrientationMask(0);
        // The clock is a member of the fixture and dies with it, so the global pointer to it has
        // to be cleared here.
        foundation::setClock(nullptr);
        PlatformApiTest::TearDown();
    }

    void settle(std::chrono::milliseconds duration) { foundation::test::settleMainRunLoop(clock, duration); }

    // The points are passed as JSON values so that a test can send numbers, texts or null. User 1
    // is the opponent, without a title and with a color that has a "#"; user 2 is the player, with
    // a title and a color without one.
    static nlohmann::json comparison(nlohmann::json user1Coin, nlohmann::json user2Coin)
    {
        return { { "code", 200 }, { "msg", "ok" },
            { "data",
                { { "user1_nickname", "对手" }, { "user1_level", "" }, { "user1_background", "#FF0000" },
                    { "user1_coin", user1Coin }, { "user2_nickname", "我" }, { "user2_level", "大侠" },
                    { "user2_background", "00FF00" }, { "user2_coin", user2Coin } } } };
    }

    foundation::ManualClock clock;
    std::shared_ptr<ui::View> host;
};

TEST_F(HVLevelPagesTest, DetailPageAsksOnceAndShowsNumberedRulesAndThePictureAtPanelWidth)
{
    setReplies("v1/ChatTools/rankExplain",
        { { { "json",
            { { "code", 200 }, { "msg", "ok" },
                { "data",
                    { { "rule", { "每日签到", "充值1元", "发言" } }, { "coin", 120 },
                        { "rank", kLevelPagesPicture } } } } } } });
    auto page = std::make_shared<HVLevelDetailView>(host->bounds());
    host->addSubview(page);
    // The data arrives first and the picture's height is set after it, so the two are waited for
    // one after the other.
    ASSERT_TRUE(waitFor([&] { return page->data().has_value(); }));
    ASSERT_TRUE(waitFor([&] { return page->pictureHeight() > 0; }));

    const auto asked = requestsTo("v1/ChatTools/rankExplain");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]["parameters"]["userId"], "me");
    EXPECT_EQ(page->ruleLabel()->attributedText().string(), "1. 每日签到\n2. 充值1元\n3. 发言");
    // The reply has the points as a number, and the button shows them as text.
    EXPECT_EQ(page->coinButton()->title(), "120");
    // 315 − 60 = 255 wide, a picture twice as high as wide.
    EXPECT_DOUBLE_EQ(page->pictureHeight(), 510);
    EXPECT_FALSE(page->levelImageView()->isHidden());
    // The height of the rules depends on the font, so it is measured at the same width of 255
    // instead of being written out.
    const double rules = page->ruleLabel()->sizeThatFits({ 255, 0 }).height;
    EXPECT_DOUBLE_EQ(page->scrollView()->contentSize().height, rules + 510 + 171);

    // Closing fades the page out and removes it without asking again.
    page->backEvent();
    settle(std::chrono::milliseconds(500));
    EXPECT_EQ(page->superview(), nullptr);
    // A little more time passes before the requests are counted, so that a late second one would
    // still be seen.
    settle(std::chrono::milliseconds(200));
    EXPECT_EQ(requestsTo("v1/ChatTools/rankExplain").size(), 1u);
}

TEST_F(HVLevelPagesTest, DetailPageWithoutRulesOrPictureStaysEmpty)
{
    auto page = std::make_shared<HVLevelDetailView>(host->bounds());
    host->addSubview(page);
    // The empty data is handed to the page directly, without a scripted reply.
    page->setData({ {}, "", "" });
    settle(std::chrono::milliseconds(100));
    EXPECT_EQ(page->ruleLabel()->attributedText().string(), "");
    EXPECT_DOUBLE_EQ(page->pictureHeight(), 0);
    // The height follows from the ratio of height to width, which has no value for a width of 0;
    // such a picture gets height 0, even when its own height is 50.
    EXPECT_DOUBLE_EQ(HVLevelDetailView::pictureHeightFor({ 0, 0 }), 0);
    EXPECT_DOUBLE_EQ(HVLevelDetailView::pictureHeightFor({ 0, 50 }), 0);
}

TEST_F(HVLevelPagesTest, ComparisonCrownsOnlyTheSideWithMorePoints)
{
    struct Row {
        nlohmann::json user1Coin;
        nlohmann::json user2Coin;
        bool otherCrowned;
        bool ownCrowned;
    };
    // The second row sends texts: compared as texts "80" would beat "120", compared as numbers it
    // loses. Equal points crown nobody, and null against 0 counts as equal too.
    const Row rows[] = {
        { 120, 80, true, false },
        { "80", "120", false, true },
        { 100, 100, false, false },
        { nullptr, 0, false, false },
    };
    for (const Row& row : rows) {
        // Each row gets its own reply, set before setPkUser asks for the comparison, and a new
        // page, so no crown carries over.
        setReplies("v1/ChatTools/rankVs", { { { "json", comparison(row.user1Coin, row.user2Coin) } } });
        auto page = std::make_shared<HVLevelComparisonView>(host->bounds());
        host->addSubview(page);
        page->setPkUser("member1");
        ASSERT_TRUE(waitFor([&] { return page->ownCell()->model().has_value(); }));
        EXPECT_EQ(!page->otherCell()->crownImageView()->isHidden(), row.otherCrowned) << row.user1Coin;
        EXPECT_EQ(!page->ownCell()->crownImageView()->isHidden(), row.ownCrowned) << row.user2Coin;
        page->removeFromSuperview();
    }
    const auto asked = requestsTo("v1/ChatTools/rankVs");
    // Guards the access to the first request below.
    ASSERT_FALSE(asked.empty());
    // The opponent goes out as userId1 and the player as userId2, which matches the user1 and
    // user2 sides of the reply.
    EXPECT_EQ(asked[0]["parameters"]["userId1"], "member1");
    EXPECT_EQ(asked[0]["parameters"]["userId2"], "me");
}

TEST_F(HVLevelPagesTest, ComparisonCardsShowTheirOwnSideAndNoTitleAsTheNeutralBadge)
{
    setReplies("v1/ChatTools/rankVs", { { { "json", comparison(120, 80) } } });
    auto page = std::make_shared<HVLevelComparisonView>(host->bounds());
    host->addSubview(page);
    page->setPkUser("member1");
    ASSERT_TRUE(waitFor([&] { return page->ownCell()->model().has_value(); }));

    const auto& other = *page->otherCell();
    EXPECT_EQ(other.nameLabel()->text(), "对手");
    EXPECT_EQ(other.levelLabel()->text(), "暂无头衔");
    // The reply does give a color for this side, but without a title the neutral one is used.
    EXPECT_EQ(other.levelLabel()->backgroundColor(), hv_mediumWhiteColor());
    EXPECT_EQ(other.coinLabel()->text(), "积分：120");
    const auto& own = *page->ownCell();
    EXPECT_EQ(own.nameLabel()->text(), "我");
    EXPECT_EQ(own.levelLabel()->text(), "大侠");
    // The color is read without a leading "#" and laid on at an opacity of 0.8.
    EXPECT_EQ(own.levelLabel()->backgroundColor(), hv_colorWithHexString("00FF00", 0.8));
    EXPECT_EQ(own.coinLabel()->text(), "积分：80");
}

TEST_F(HVLevelPagesTest, PendingOrRefusedComparisonCrownsNobody)
{
    setReplies("v1/ChatTools/rankVs", { { { "json", { { "code", 500 }, { "msg", "稍后再试" } } } } });
    auto page = std::make_shared<HVLevelComparisonView>(host->bounds());
    host->addSubview(page);
    page->setPkUser("member1");
    // Pending: nothing is crowned yet.
    EXPECT_TRUE(page->otherCell()->crownImageView()->isHidden());
    EXPECT_TRUE(page->ownCell()->crownImageView()->isHidden());
    ASSERT_TRUE(waitFor([&] { return requestsTo("v1/ChatTools/rankVs").size() == 1; }));
    // The request is recorded before its reply is back, so the refusal is given time to arrive.
    settle(std::chrono::milliseconds(200));
    EXPECT_FALSE(page->ownCell()->model().has_value());
    EXPECT_TRUE(page->otherCell()->crownImageView()->isHidden());
    EXPECT_TRUE(page->ownCell()->crownImageView()->isHidden());
    // The label stays empty: the text for a missing title belongs to a received comparison, not to
    // a refused one.
    EXPECT_EQ(page->otherCell()->levelLabel()->text(), "");
}

TEST_F(HVLevelPagesTest, DetailButtonLaysThePlayersOwnPageOverTheComparison)
{
    // This reply has no picture, and the page still takes its data and shows the rule.
    setReplies("v1/ChatTools/rankExplain",
        { { { "json", { { "code", 200 }, { "msg", "ok" }, { "data", { { "rule", { "签到" } }, { "coin", 3 } } } } } } });
    auto page = std::make_shared<HVLevelComparisonView>(host->bounds());
    host->addSubview(page);
    page->enterDetailView();
    ASSERT_FALSE(page->subviews().empty());
    // The last subview is the one on top, and the assertion above makes sure there is one.
    auto detail = std::dynamic_pointer_cast<HVLevelDetailView>(page->subviews().back());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->frame(), page->bounds());
    ASSERT_TRUE(waitFor([&] { return detail->data().has_value(); }));
    EXPECT_EQ(detail->ruleLabel()->attributedText().string(), "1. 签到");
    detail->backEvent();
    settle(std::chrono::milliseconds(500));
    EXPECT_EQ(detail->superview(), nullptr);
    // Closing the detail page removes only that page; the comparison under it stays on the host.
    EXPECT_EQ(page->superview(), host.get());
}

} // namespace
