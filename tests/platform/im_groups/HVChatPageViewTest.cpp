#include "GroupPagesTestSupport.h"

#include "../core/PlatformCoreTestSupport.h"

#include "platform/im_groups/ConversationCell.h"
#include "platform/im_groups/ConversationListController.h"
#include "platform/im_groups/ConversationListViewModel.h"
#include "platform/im_groups/HVChatPageView.h"
#include "platform/im_groups/HVGameChatView.h"
#include "platform/im_groups/HVGroupCreateView.h"
#include "platform/im_groups/HVGroupEnterView.h"
#include "platform/im_groups/HVGroupSearchView.h"

#include "vendors/im/kit/ConversationCellData.h"

#include "os/foundation/Settings.h"
#include "os/ui/Application.h"
#include "os/ui/Label.h"
#include "os/ui/TableView.h"
#include "os/ui/Transition.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

constexpr const char* kGameConversation = "group_@GAME#123_2";
constexpr const char* kPlayerConversation = "group_@USER#7";

// The chat tab as the main panel makes it, on a screen whose shorter side is
// 414 points: the page fills the host (414 × 700) and lists the player group
// "@USER#7", which has a message, under game 123's group "@GAME#123_2",
// which "me" joined but where nothing was said, so the list offers it as the
// unjoined game row.
class HVChatPageViewTest : public grouptest::GroupPagesTest {
protected:
    void SetUp() override
    {
        GroupPagesTest::SetUp();
        if (HasFatalFailure())
            return;
        // After the base's set-up, which sizes the screen for every page test.
        screen.emplace(ui::Size { 414, 896 }, 2);
        window->setFrame({ 0, 0, 414, 896 });
        host->setFrame({ 0, 0, 414, 700 });
        ui::Application::shared().setInstalledSchemes({ "BoxPellin" });
        openedBefore = ui::Application::shared().openURLRequests().size();
        ASSERT_EQ(im->control("message", R"({"sender": "m2", "groupID": "@USER#7", "elemType": "text", "text": "大家好"})"),
            200u);
        page = std::make_shared<HVChatPageView>();
        page->setFrame(host->bounds());
        host->addSubview(page);
        page->pageDidLoad();
        ASSERT_TRUE(waitFor([&] { return cellOf(kGameConversation) && cellOf(kPlayerConversation); }));
    }
    void TearDown() override
    {
        if (page)
            page->removeFromSuperview();
        page.reset();
        ui::Application::shared().setInstalledSchemes({});
        foundation::Settings::shared().setOverride("platform.gameBoxScreens", nullptr);
        screen.reset();
        GroupPagesTest::TearDown();
    }

    // The shown cell of a conversation; null when it is not in sight.
    std::shared_ptr<ConversationCell> cellOf(const std::string& conversationID)
    {
        window->layoutIfNeeded();
        ui::TableView& table = *page->conv()->tableView();
        for (const ui::IndexPath& path : table.indexPathsForVisibleItems()) {
            auto cell = std::dynamic_pointer_cast<ConversationCell>(table.cellForRowAtIndexPath(path));
            if (cell && cell->convData() && cell->convData()->conversationID == conversationID)
                return cell;
        }
        return nullptr;
    }
    template<class Page>
    std::shared_ptr<Page> pageOver() const
    {
        for (const auto& view : page->subviews()) {
            if (auto over = std::dynamic_pointer_cast<Page>(view))
                return over;
        }
        return nullptr;
    }
    size_t openedCount() const { return ui::Application::shared().openURLRequests().size(); }

    std::optional<platformtest::ScreenScope> screen;
    std::shared_ptr<HVChatPageView> page;
    size_t openedBefore = 0;
};

TEST_F(HVChatPageViewTest, TheHeaderAndTheListSitAsDesignedOnA414Screen)
{
    window->layoutIfNeeded();
    EXPECT_EQ(page->searchButton()->frame(), ui::Rect(34, 23, 45, 45));
    // The right margin is one point short of the left one.
    EXPECT_EQ(page->createButton()->frame(), ui::Rect(414 - 33 - 45, 23, 45, 45));
    EXPECT_EQ(page->titleLabel()->text(), "群聊列表");
    EXPECT_DOUBLE_EQ(page->titleLabel()->frame().midX(), 207);
    EXPECT_DOUBLE_EQ(page->titleLabel()->frame().midY(), page->searchButton()->frame().midY());
    EXPECT_EQ(page->conv()->view()->frame(), ui::Rect(0, 89, 414, 700 - 89));
    EXPECT_EQ(page->conv()->viewModel()->dataList().front()->conversationID, kGameConversation);
}

TEST_F(HVChatPageViewTest, SearchAndCreateOpenTheirPagesOverTheWholeTabWithAFade)
{
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Identifier, "chatPage.search" }));
    auto search = pageOver<HVGroupSearchView>();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->frame(), page->bounds());
    EXPECT_EQ(page->subviews().back(), search);
    EXPECT_TRUE(ui::hasRunningTransition(*page));
    search->removeFromSuperview();
    settle(std::chrono::milliseconds(500));

    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Identifier, "chatPage.create" }));
    auto create = pageOver<HVGroupCreateView>();
    ASSERT_TRUE(create);
    EXPECT_EQ(create->frame(), page->bounds());
    EXPECT_TRUE(ui::hasRunningTransition(*page));
    settle(std::chrono::milliseconds(500));
    EXPECT_FALSE(ui::hasRunningTransition(*page)) << "the fade lasts 0.33 s";
}

TEST_F(HVChatPageViewTest, AJoinedRowOpensItsChatAndTheUnjoinedRowOnlyItsJoinButton)
{
    ASSERT_TRUE(ui::Automation::tap(*cellOf(kGameConversation)->titleLabel()));
    EXPECT_FALSE(pageOver<HVGameChatView>());
    EXPECT_FALSE(pageOver<HVGroupEnterView>());

    ASSERT_TRUE(ui::Automation::tap(*cellOf(kPlayerConversation)->titleLabel()));
    auto chat = pageOver<HVGameChatView>();
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->frame(), page->bounds());
    ASSERT_TRUE(chat->conversationData());
    EXPECT_EQ(chat->conversationData()->groupID, "@USER#7");
    EXPECT_TRUE(ui::hasRunningTransition(*page));
}

TEST_F(HVChatPageViewTest, TheJoinButtonAsksForAPhoneThenOpensTheCardOrTheAppsJoinScreen)
{
    // Without a phone: the binding alert, whose "等会" only closes it and
    // whose "立即绑定" pushes the binding page.
    setMobile(" ");
    ASSERT_TRUE(ui::Automation::tap(*cellOf(kGameConversation)->joinButton()));
    settle(std::chrono::milliseconds(500));
    EXPECT_TRUE(ui::Automation::isTextShown("温馨提示"));
    EXPECT_TRUE(ui::Automation::isTextShown(grouptest::kJoinPhoneText));
    ASSERT_TRUE(tapText("等会"));
    settle(std::chrono::milliseconds(500));
    EXPECT_FALSE(ui::Automation::isTextShown(grouptest::kJoinPhoneText));
    EXPECT_FALSE(pageOver<HVGroupEnterView>());
    EXPECT_FALSE(std::dynamic_pointer_cast<HVBindPhoneView>(topPage()));
    ASSERT_TRUE(ui::Automation::tap(*cellOf(kGameConversation)->joinButton()));
    settle(std::chrono::milliseconds(500));
    ASSERT_TRUE(tapText("立即绑定"));
    settle(std::chrono::milliseconds(500));
    EXPECT_TRUE(std::dynamic_pointer_cast<HVBindPhoneView>(topPage()));
    EXPECT_FALSE(pageOver<HVGroupEnterView>());

    // With a phone: this game's group opens its card over the whole tab,
    // without a fade.
    setMobile("13800000000");
    ASSERT_TRUE(ui::Automation::tap(*cellOf(kGameConversation)->joinButton()));
    auto card = pageOver<HVGroupEnterView>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->groupId(), "@GAME#123_2");
    EXPECT_EQ(card->frame(), page->bounds());
    EXPECT_FALSE(ui::hasRunningTransition(*page));
    EXPECT_EQ(openedCount(), openedBefore);

    // Another game's row goes to the companion app's join screen, login
    // required; game 1234's group is no group of game 123.
    foundation::Settings::shared().setOverride("platform.gameBoxScreens", { { "joinGroup", "JoinVC" } });
    auto other = std::make_shared<ConversationCell>();
    auto row = std::make_shared<vendors::im::ConversationCellData>();
    row->conversationID = "group_@GAME#1234_1";
    row->groupID = "@GAME#1234_1";
    other->fillWithData(row);
    page->conversationListControllerDidJoinConversation(*page->conv(), *other);
    const auto requests = ui::Application::shared().openURLRequests();
    ASSERT_EQ(requests.size(), openedBefore + 1);
    EXPECT_EQ(requests.back().url,
        "BoxPellin://callBoxApp?coulmn=1&vcname=JoinVC&gameId=123&gameScheme=hovanesdk.callscheme123"
        "&params=%7B%22groupId%22:%22@GAME%231234_1%22%7D&needLogin=1");
}

} // namespace
