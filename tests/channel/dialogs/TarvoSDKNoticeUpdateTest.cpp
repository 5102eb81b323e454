/*
 * Checks how text height is estimated for panels, then shows the notice and update panels over a
 * game view and taps them. The notice's scroll content follows the same estimate, which is why one
 * line of text is expected to reserve three line heights. The game view beneath has a button that
 * counts its taps, which tells whether touches get past a panel. Opened addresses are read from
 * the application's request list, which keeps growing, so tests compare counts taken before and
 * after a tap.
 */
#include "channel/dialogs/TarvoSDKCheckUpdateView.h"
#include "channel/dialogs/TarvoSDKNoticeView.h"
#include "channel/dialogs/TarvoSDKPanel.h"

#include "ChannelTestSupport.h"

#include "os/ui/Application.h"
#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/Screen.h"
#include "os/ui/ScrollView.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(PanelTextEstimate, RowsPerPieceTimesTheLastPieceHeight)
{
    struct Row {
        std::vector<ui::Size> pieces;
        double estimate;
    };
    // Each piece counts its width / 300, rounded down, plus one row; two rows are added to the sum
    // and the total is multiplied by the height of the last piece. For 650 and 10 points that is 3
    // + 1 + 2 = 6 rows of 18, or 108. The 17.5-point row gives 52.5 and is cut to 52.
    const Row rows[] = {
        { { { 100, 18 } }, 54 },                  // one line: 1 row + 2
        { { { 300, 18 } }, 72 },                  // exactly 300 points wide: 2 rows
        { { { 299.5, 18 } }, 54 },
        { { { 650, 18 }, { 10, 18 } }, 108 },     // 3 rows + 1 row + 2
        { { { 100, 18 }, { 0, 0 } }, 0 },         // an empty last piece measures 0 high
        { { { 100, 17.5 } }, 52 },                // truncated, not rounded
        { {}, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.estimate);
        EXPECT_EQ(tarvosdkpanel::estimateTextHeight(row.pieces), row.estimate);
    }
    // A trailing newline leaves an empty last piece, the case that brings the estimate to 0 above.
    EXPECT_EQ(tarvosdkpanel::splitPieces("一行\n"), (std::vector<std::string> { "一行", "" }));
    EXPECT_EQ(tarvosdkpanel::splitPieces("a\n\nb"), (std::vector<std::string> { "a", "", "b" }));
}

// Panels shown over a game view in the key window of a 375 × 667 screen,
// with the bundle's string table.
class NoticeUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_screenSize = ui::Screen::mainScreen().bounds().size;
        ui::Screen::mainScreen().setBounds(ui::Size(375, 667));
        gameButton->addTouchUpInsideAction([this](ui::Button&) { ++gameTaps; });
        game->addSubview(gameButton);
        window->addSubview(game);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        window->setHidden(true);
        ui::Screen::mainScreen().setBounds(m_screenSize);
    }
    nlohmann::json updateData(const nlohmann::json& type) const
    {
        nlohmann::json data = { { "title", "发现新版本" }, { "content", "修复了一些问题" }, { "update_url", "https://example.com/app" } };
        // A null type leaves the key out of the data instead of storing a null.
        if (!type.is_null())
            data["type"] = type;
        return data;
    }
    size_t openedCount() const { return ui::Application::shared().openURLRequests().size(); }

    channeltest::ChannelBundleScope bundle;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
    std::shared_ptr<ui::View> game = std::make_shared<ui::View>(ui::Rect(0, 0, 375, 667));
    std::shared_ptr<ui::Button> gameButton = std::make_shared<ui::Button>(ui::Rect(0, 0, 100, 100));
    int gameTaps = 0;

private:
    ui::Size m_screenSize;
};

TEST_F(NoticeUpdateTest, ANoticeOfOneLineReservesThreeLineHeightsAndItsButtonRemovesIt)
{
    auto notice = TarvoSDKNoticeView::initTarvoSDKNoticeViewWithSize({ { "noticetitle", "公告" }, { "noticecontent", "今晚维护" } });
    notice->showTarvoSDKNoticeView(game);
    EXPECT_EQ(notice->frame(), game->bounds());
    // Centred: (375 - 320) / 2 = 27.5 and (667 - 320) / 2 = 173.5.
    EXPECT_EQ(notice->TarvoSDKNoticeAlertView->frame(), ui::Rect(27.5, 173.5, 320, 320));
    EXPECT_TRUE(ui::Automation::isTextShown("公告"));

    auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(ui::Automation::find({ ui::ViewQuery::By::Class, "ScrollView" }));
    ASSERT_TRUE(scroll);
    // Measured with the panel's own helper, so the expected height follows the font. The
    // comparison needs 3 × line to be whole, as the estimate drops fractions.
    const double line = tarvosdkpanel::measurePieces({ "今晚维护" }).front().height;
    ASSERT_GT(line, 0);
    EXPECT_EQ(scroll->contentSize().height, 3 * line);
    EXPECT_EQ(scroll->frame(), ui::Rect(10, 60, 300, 210));
    EXPECT_EQ(scroll->maximumContentOffset().y, 0);

    // Touches outside the panel stop at the notice.
    ui::Automation::swipe(ui::Point(20, 20), ui::Point(20, 20), 1);
    // (20, 20) is on the game button but outside the panel, so a count of 0 means the notice
    // itself took the touch.
    EXPECT_EQ(gameTaps, 0);
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "确定" }));
    EXPECT_EQ(notice->superview(), nullptr);
    ui::Automation::swipe(ui::Point(20, 20), ui::Point(20, 20), 1);
    EXPECT_EQ(gameTaps, 1) << "the game takes touches again";
}

TEST_F(NoticeUpdateTest, OnlyTypeOneOffersAClose)
{
    struct Row {
        nlohmann::json type;
        bool optional;
    };
    const Row rows[] = { { "1", true }, { 1, true }, { "", false }, { "2", false }, { nullptr, false } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type.dump());
        auto update = TarvoSDKCheckUpdateView::initTarvoSDKCheckUpdateViewWithSize(updateData(row.type));
        update->showTarvoSDKUpdateView(game);
        auto now = ui::Automation::find({ ui::ViewQuery::By::Text, "立即更新" });
        ASSERT_TRUE(now);
        EXPECT_EQ(bool(ui::Automation::find({ ui::ViewQuery::By::Text, "关闭" })), row.optional);
        EXPECT_EQ(bool(update->TarvoSDKUpdateClose), row.optional);
        // With a close button the update button keeps the right half of the 320 points; alone it
        // takes the full width.
        EXPECT_EQ(now->frame(), row.optional ? ui::Rect(160, 280, 160, 40) : ui::Rect(0, 280, 320, 40));
        // The next row searches by caption and could find this panel if it stayed up.
        update->dismissTarvoSDKView(false);
    }
    // A missing type is kept as this text, which differs from "1" and so offers no close.
    EXPECT_EQ(TarvoSDKCheckUpdateView::initTarvoSDKCheckUpdateViewWithSize(updateData(nullptr))->TarvoSDKUpdateType, "(null)");
}

TEST_F(NoticeUpdateTest, TheUpdateButtonOpensTheAddressAndRemovesOnlyAnOptionalPrompt)
{
    for (const char* type : { "1", "2" }) {
        SCOPED_TRACE(type);
        auto update = TarvoSDKCheckUpdateView::initTarvoSDKCheckUpdateViewWithSize(updateData(type));
        update->showTarvoSDKUpdateView(game);
        const size_t before = openedCount();
        ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "立即更新" }));
        ASSERT_EQ(openedCount(), before + 1);
        EXPECT_EQ(ui::Application::shared().openURLRequests().back().url, "https://example.com/app");
        EXPECT_EQ(update->superview() == nullptr, std::string(type) == "1");
        // Type 2 is still up and must go before the next pass; for type 1 this is a second removal
        // of a panel that is already gone.
        update->dismissTarvoSDKView(false);
    }
    auto optional = TarvoSDKCheckUpdateView::initTarvoSDKCheckUpdateViewWithSize(updateData("1"));
    optional->showTarvoSDKUpdateView(game);
    const size_t before = openedCount();
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "关闭" }));
    EXPECT_EQ(optional->superview(), nullptr);
    EXPECT_EQ(openedCount(), before);
}

} // namespace
