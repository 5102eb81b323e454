#include "../im_chat/ChatCellsTestSupport.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVUserInfo.h"
#include "platform/im_groups/ConversationCell.h"
#include "platform/im_groups/ConversationListController.h"
#include "platform/im_groups/ConversationListControllerListener.h"
#include "platform/im_groups/ConversationListViewModel.h"

#include "vendors/im/kit/ConversationCellData.h"
#include "vendors/im/kit/ImKitListenerRegistry.h"
#include "vendors/im/kit/ImKitToast.h"
#include "vendors/im/kit/UnReadView.h"

#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/ProgressHUD.h"
#include "os/ui/TableView.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using vendors::im::ConversationCellData;
using Rows = ConversationListViewModel::DataList;

constexpr const char* kDefaultGroup = "@GAME#1001_1";
constexpr const char* kDefaultConversation = "group_@GAME#1001_1";

nlohmann::json groupData(const std::string& gameId)
{
    return { { "groupdata", nlohmann::json({ { "bindGameId", gameId }, { "bindGameName", "游戏" } }).dump() } };
}

// Game 1001's chat tab against the IM service: the game's default group
// that "me" has not joined, groups of games 2002 and 10012, a chat room and
// player groups bound to 2002, to 1001, unbound ("0") and never bound, all
// of these with "me" as member; every joined group and a one-to-one chat
// with member1 get a message before the list opens.
class ConversationListTest : public chatcellstest::ChatCellsTest {
protected:
    void SetUp() override
    {
        ChatCellsTest::SetUp();
        if (HasFatalFailure())
            return;
        HVConfigure::setGameId("1001");
        for (const char* group : { "@GAME#2002_1", "@GAME#10012_1", "room", "@USER#bound2002", "@USER#free",
                 "@USER#zero", "@USER#mine" }) {
            ASSERT_TRUE(receive({ { "sender", "member1" }, { "groupID", group }, { "elemType", "text" },
                { "text", std::string("欢迎 ") + group } }))
                << group;
        }
        ASSERT_TRUE(receive({ { "sender", "member1" }, { "receiver", "me" }, { "elemType", "text" }, { "text", "私聊" } }));
    }
    void TearDown() override
    {
        if (controller && controller->tableView())
            controller->view()->removeFromSuperview();
        controller.reset();
        model.reset();
        HVConfigure::setGameId(std::nullopt);
        ChatCellsTest::TearDown();
    }

    nlohmann::json scenario() const override
    {
        auto group = [](nlohmann::json fields, bool withMe) {
            nlohmann::json members = nlohmann::json::array({ { { "userID", "member1" } } });
            if (withMe)
                members.push_back({ { "userID", "me" } });
            fields["owner"] = "owner";
            fields["members"] = members;
            return fields;
        };
        return { { "secret", chatcellstest::kChatSecret },
            { "profiles", { { "member1", { { "nickName", "成员一" } } } } },
            { "groups",
                { { kDefaultGroup, group({ { "groupName", "官方群" } }, false) },
                    { "@GAME#2002_1", group({}, true) }, { "@GAME#10012_1", group({}, true) },
                    { "room", group({ { "groupType", "AVChatRoom" } }, true) },
                    { "@USER#bound2002", group({ { "customInfo", groupData("2002") } }, true) },
                    { "@USER#free", group({}, true) }, { "@USER#zero", group({ { "customInfo", groupData("0") } }, true) },
                    { "@USER#mine", group({ { "customInfo", groupData("1001") } }, true) } } } };
    }

    // The model's rows once they stop changing: the bound player groups
    // arrive one request after the page.
    const Rows& settledRows(size_t expected)
    {
        EXPECT_TRUE(waitFor([&] { return model->dataList().size() >= expected; })) << model->dataList().size();
        settle(std::chrono::milliseconds(300));
        return model->dataList();
    }
    static std::vector<std::string> ids(const Rows& rows)
    {
        std::vector<std::string> list;
        for (const auto& row : rows)
            list.push_back(row->conversationID);
        return list;
    }
    static std::shared_ptr<ConversationCellData> rowOf(const Rows& rows, const std::string& conversationID)
    {
        for (const auto& row : rows) {
            if (row->conversationID == conversationID)
                return row;
        }
        return nullptr;
    }
    bool call(const std::function<void(vendors::im::V2TIMSucc, vendors::im::V2TIMFail)>& start)
    {
        std::optional<int> code;
        start([&] { code = 0; }, [&](int failure, const std::string&) { code = failure; });
        return waitFor([&] { return code.has_value(); }) && code == 0;
    }
    void joinDefaultGroup()
    {
        ASSERT_TRUE(call([](auto succ, auto fail) {
            vendors::im::V2TIMManager::sharedInstance().joinGroup(kDefaultGroup, "", succ, fail);
        }));
    }

    static ui::ViewQuery textQuery(const std::string& text) { return { ui::ViewQuery::By::Text, text }; }

    std::shared_ptr<ConversationListViewModel> model;
    std::shared_ptr<ConversationListController> controller;
};

TEST_F(ConversationListTest, TheGameGroupHeadsTheListUnjoinedAndOnlyThisGamesGroupsShow)
{
    ASSERT_TRUE(call([](auto succ, auto fail) {
        vendors::im::V2TIMManager::sharedInstance().pinConversation("group_@USER#free", true, succ, fail);
    }));
    model = ConversationListViewModel::create();
    const Rows& rows = settledRows(4);
    const std::vector<std::string> listed = ids(rows);
    const std::set<std::string> shown(listed.begin(), listed.end());
    EXPECT_EQ(shown,
        (std::set<std::string> { kDefaultConversation, "group_@USER#free", "group_@USER#zero", "group_@USER#mine" }));
    ASSERT_FALSE(rows.empty());
    // The unjoined default row comes first, even before a pinned row.
    const auto& first = rows[0];
    EXPECT_EQ(first->conversationID, kDefaultConversation);
    EXPECT_TRUE(first->isUnJoined());
    EXPECT_EQ(first->orderKey, ConversationCellData::kUnjoinedOrderKey);
    EXPECT_EQ(first->subTitle.string(), "[暂无消息]");
    EXPECT_EQ(first->title.value(), "官方群");
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[1]->conversationID, "group_@USER#free");
    EXPECT_TRUE(rows[1]->isOnTop);
    EXPECT_EQ(rows[1]->subTitle.string(), "欢迎 @USER#free");
    EXPECT_FALSE(rows[1]->isUnJoined());

    // A conversation heard again replaces the one held: one row, one entry.
    const size_t held = model->localConvList().size();
    ASSERT_TRUE(receive({ { "sender", "member1" }, { "groupID", "@USER#mine" }, { "elemType", "text" }, { "text", "又一条" } }));
    ASSERT_TRUE(waitFor([&] {
        const auto row = rowOf(model->dataList(), "group_@USER#mine");
        return row && row->subTitle.string() == "又一条";
    }));
    settle(std::chrono::milliseconds(300));
    EXPECT_EQ(model->localConvList().size(), held);
    const std::vector<std::string> after = ids(model->dataList());
    EXPECT_EQ(std::count(after.begin(), after.end(), "group_@USER#mine"), 1);
}

// A lost IM connection may hide groups that went meanwhile: once it is
// back, the list is read anew and a conversation the service no longer has
// leaves it.
TEST_F(ConversationListTest, ReadingTheListAnewDropsConversationsTheServiceNoLongerHas)
{
    model = ConversationListViewModel::create();
    const size_t shown = settledRows(4).size();
    vendors::im::V2TIMConversation gone;
    gone.type = vendors::im::V2TIM_GROUP;
    gone.conversationID = "group_@GAME#1001_9";
    gone.groupID = "@GAME#1001_9";
    gone.lastMessage = vendors::im::V2TIMMessage {};
    gone.lastMessage->timestamp = 1700000000;
    model->updateConversation({ gone });
    ASSERT_TRUE(rowOf(model->dataList(), gone.conversationID));

    model->reloadConversations();
    EXPECT_TRUE(waitFor([&] { return !rowOf(model->dataList(), gone.conversationID); }));
    EXPECT_EQ(settledRows(shown).size(), shown);
}

// The kit's toasts (a group gone, a failed IM call) show over the open
// panel, as the platform's own do, not under it on the game's key window.
TEST_F(ConversationListTest, KitToastsShowOverTheOpenPanel)
{
    auto panel = std::make_shared<ui::Window>(window->frame());
    panel->setWindowLevel(HVConfigure::interfaceWindowLevel());
    panel->setTag(static_cast<int>(HVConfigure::interfaceWindowTag()));
    panel->setHidden(false);
    ASSERT_NE(ui::Application::shared().keyWindow(), panel);
    const auto shownIn = [](const ui::Window& where, const std::string& text) {
        for (const auto& view : where.subviews()) {
            if (auto hud = std::dynamic_pointer_cast<ui::ProgressHUD>(view); hud && hud->labelText() == text)
                return true;
        }
        return false;
    };
    vendors::im::ImKitToast::makeToast("群已解散");
    EXPECT_TRUE(shownIn(*panel, "群已解散"));
    EXPECT_FALSE(shownIn(*window, "群已解散"));
    // The toast leaves its window before the window goes.
    settle(std::chrono::seconds(3));
    EXPECT_FALSE(shownIn(*panel, "群已解散"));
    panel->setHidden(true);
}

TEST_F(ConversationListTest, AJoinedGameGroupWithoutMessagesIsOfferedUnjoined)
{
    joinDefaultGroup();
    model = ConversationListViewModel::create();
    const Rows& rows = settledRows(4);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0]->conversationID, kDefaultConversation);
    EXPECT_TRUE(rows[0]->isUnJoined());
}

TEST_F(ConversationListTest, SortingComparesOrderKeysUnsigned)
{
    Rows rows;
    for (uint64_t key : { uint64_t(5), uint64_t(1) << 63, ConversationCellData::kUnjoinedOrderKey, uint64_t(7) }) {
        rows.push_back(std::make_shared<ConversationCellData>());
        rows.back()->orderKey = key;
        rows.back()->conversationID = std::to_string(key);
    }
    ConversationListViewModel::sortDataList(rows);
    EXPECT_EQ(ids(rows), (std::vector<std::string> { std::to_string(ConversationCellData::kUnjoinedOrderKey),
                             std::to_string(uint64_t(1) << 63), "7", "5" }));
}

// Each way the player loses the game group: a kick takes the row for good,
// the others offer the group again unjoined, each with the kit's tip.
struct GoneCase {
    const char* control;
    nlohmann::json body;
    const char* tip;
    bool comesBack;
};

class ConversationListGoneTest : public ConversationListTest, public ::testing::WithParamInterface<GoneCase> { };

TEST_P(ConversationListGoneTest, AGoneGameGroupComesBackUnjoinedExceptAfterAKick)
{
    const GoneCase& row = GetParam();
    joinDefaultGroup();
    ASSERT_TRUE(receive({ { "sender", "member1" }, { "groupID", kDefaultGroup }, { "elemType", "text" }, { "text", "在吗" } }));
    model = ConversationListViewModel::create();
    ASSERT_TRUE(waitFor([&] {
        const auto game = rowOf(model->dataList(), kDefaultConversation);
        return game && !game->isUnJoined();
    }));

    ASSERT_EQ(im->control(row.control, row.body.dump()), 200u);
    ASSERT_TRUE(waitFor([&] {
        const auto shown = toasts();
        return std::find(shown.begin(), shown.end(), row.tip) != shown.end();
    }));
    const auto game = rowOf(model->dataList(), kDefaultConversation);
    if (row.comesBack) {
        ASSERT_TRUE(game);
        EXPECT_TRUE(game->isUnJoined());
        EXPECT_EQ(model->dataList().front(), game);
    } else {
        EXPECT_FALSE(game);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, ConversationListGoneTest,
    ::testing::Values(
        GoneCase { "kick", { { "groupID", kDefaultGroup }, { "opUser", "owner" }, { "memberList", { "me" } } },
            "您已被移出群 官方群", false },
        GoneCase { "dismiss", { { "groupID", kDefaultGroup }, { "opUser", "owner" } }, "您所在的群 官方群 已解散",
            true },
        GoneCase { "recycle", { { "groupID", kDefaultGroup }, { "opUser", "owner" } },
            "您所在的群 官方群 已被回收", true },
        GoneCase { "quit", { { "groupID", kDefaultGroup }, { "userID", "me" } }, "您已退出群 官方群", true }),
    [](const ::testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.control); });

// A listener as the chat tab page is one: it hears taps and join presses.
class TabListener final : public ConversationListControllerListener {
public:
    void conversationListControllerDidSelectConversation(ConversationListController&, ConversationCell& cell) override
    {
        selected.push_back(cell.convData()->conversationID);
    }
    void conversationListControllerDidJoinConversation(ConversationListController&, ConversationCell& cell) override
    {
        joined.push_back(cell.convData()->conversationID);
    }
    std::vector<std::string> selected;
    std::vector<std::string> joined;
};

class ConversationListControllerTest : public ConversationListTest {
protected:
    void TearDown() override
    {
        if (listener)
            vendors::im::ImKitListenerRegistry<ConversationListControllerListener>::shared().removeListener(listener.get());
        ConversationListTest::TearDown();
    }
    // The list in the key window, as the chat tab shows it, once its rows
    // settled.
    void openList(size_t rows = 4)
    {
        listener = std::make_shared<TabListener>();
        vendors::im::ImKitListenerRegistry<ConversationListControllerListener>::shared().addListener(listener);
        controller = std::make_shared<ConversationListController>();
        controller->view()->setFrame({ 0, 80, 390, 700 });
        window->addSubview(controller->view());
        model = controller->viewModel();
        settledRows(rows);
        window->layoutIfNeeded();
    }
    ui::TableView& table() { return *controller->tableView(); }
    // The shown cell of a conversation; null when it is not in sight.
    std::shared_ptr<ConversationCell> cellOf(const std::string& conversationID)
    {
        window->layoutIfNeeded();
        for (const ui::IndexPath& path : table().indexPathsForVisibleItems()) {
            auto cell = std::dynamic_pointer_cast<ConversationCell>(table().cellForRowAtIndexPath(path));
            if (cell && cell->convData() && cell->convData()->conversationID == conversationID)
                return cell;
        }
        return nullptr;
    }
    // A quick stroke across the row of the conversation.
    void swipe(const std::string& conversationID, bool leftwards)
    {
        auto cell = cellOf(conversationID);
        ASSERT_TRUE(cell);
        const ui::Rect frame = cell->convertRect(cell->bounds(), nullptr);
        const double y = frame.midY();
        ui::Automation::swipe({ leftwards ? 350.0 : 40.0, y }, { leftwards ? 200.0 : 190.0, y }, 4);
    }
    std::shared_ptr<TabListener> listener;
};

TEST_F(ConversationListControllerTest, RowsShowTheirCountsPinsAndTheUnjoinedLook)
{
    openList();
    EXPECT_EQ(table().numberOfSections(), model->dataList().size());
    auto unjoined = cellOf(kDefaultConversation);
    ASSERT_TRUE(unjoined);
    EXPECT_FALSE(unjoined->joinButton()->isHidden());
    EXPECT_EQ(unjoined->joinButton()->title(), "加群");
    EXPECT_TRUE(unjoined->timeLabel()->isHidden());
    EXPECT_TRUE(unjoined->unReadView()->isHidden());
    EXPECT_TRUE(unjoined->disturbImageView()->isHidden());
    EXPECT_FALSE(unjoined->officialImageView()->isHidden());

    // Rows filled by hand: the counts and marks follow the row's fields.
    auto cell = std::make_shared<ConversationCell>();
    cell->setFrame({ 0, 0, 390, 72 });
    auto row = std::make_shared<ConversationCellData>();
    row->conversationID = "group_@USER#free";
    row->groupID = "@USER#free";
    row->title = "玩家群";
    struct Case {
        int32_t unread;
        bool pinned;
        const char* badge;
        double alpha;
    };
    for (const Case& c : { Case { 0, false, "", 0.6 }, Case { 150, true, "99+", 0.9 }, Case { 7, false, "7", 0.6 } }) {
        row->unreadCount = c.unread;
        row->isOnTop = c.pinned;
        cell->fillWithData(row);
        EXPECT_EQ(cell->unReadView()->text(), c.badge) << c.unread;
        EXPECT_EQ(cell->onTopImageView()->isHidden(), !c.pinned) << c.unread;
        EXPECT_DOUBLE_EQ(cell->contentView()->backgroundColor().alpha, c.alpha) << c.unread;
        EXPECT_TRUE(cell->officialImageView()->isHidden());
    }
    // A row with no message yet has no time; one with a message has one.
    row->time = ConversationCellData::kDistantPast;
    cell->fillWithData(row);
    EXPECT_EQ(cell->timeLabel()->text(), "");
    row->time = 1767225600;
    cell->fillWithData(row);
    EXPECT_FALSE(cell->timeLabel()->text().empty());
    // The cell follows the row's title until it is reused.
    row->title = "改名了";
    EXPECT_EQ(cell->titleLabel()->text(), "改名了");
    cell->prepareForReuse();
    row->title = "再改名";
    EXPECT_EQ(cell->titleLabel()->text(), "改名了");
}

TEST_F(ConversationListControllerTest, SwipesOfferThePinDeleteAndReadActions)
{
    openList();
    swipe("group_@USER#mine", true);
    EXPECT_TRUE(ui::Automation::find(textQuery("删除")));
    EXPECT_TRUE(ui::Automation::find(textQuery("标记已读")));
    EXPECT_FALSE(ui::Automation::find(textQuery("置顶")));
    table().closeSwipeActions();
    swipe(kDefaultConversation, false);
    EXPECT_TRUE(ui::Automation::find(textQuery("置顶")));

    // A refused pin keeps the action open and shows the kit's error toast.
    ASSERT_EQ(im->control("fail", nlohmann::json({ { "op", "pinConversation" }, { "code", 9901 }, { "desc", "置顶被拒" } }).dump()),
        200u);
    table().closeSwipeActions();
    swipe("group_@USER#mine", false);
    ASSERT_TRUE(ui::Automation::tap(textQuery("置顶")));
    ASSERT_TRUE(waitFor([&] {
        const auto shown = toasts();
        return std::find(shown.begin(), shown.end(), "置顶被拒") != shown.end();
    }));
    EXPECT_TRUE(table().swipedRow());
    EXPECT_FALSE(rowOf(model->dataList(), "group_@USER#mine")->isOnTop);

    // An accepted pin closes the action and the row moves up under the
    // unjoined row once the IM SDK reports the change.
    ASSERT_TRUE(ui::Automation::tap(textQuery("置顶")));
    ASSERT_TRUE(waitFor([&] {
        const auto& rows = model->dataList();
        return rows.size() > 1 && rows[1]->conversationID == "group_@USER#mine" && rows[1]->isOnTop;
    }));
    EXPECT_FALSE(table().swipedRow());
    swipe("group_@USER#mine", false);
    EXPECT_TRUE(ui::Automation::find(textQuery("取消置顶")));
}

TEST_F(ConversationListControllerTest, DeletingARowLeavesNoRowAndTheConversationGoes)
{
    openList();
    const size_t before = table().numberOfSections();
    swipe("group_@USER#zero", true);
    ASSERT_TRUE(ui::Automation::tap(textQuery("删除")));
    EXPECT_FALSE(table().swipedRow());
    EXPECT_EQ(table().numberOfSections(), before - 1);
    EXPECT_FALSE(cellOf("group_@USER#zero"));
    EXPECT_FALSE(rowOf(model->dataList(), "group_@USER#zero"));
    const std::vector<std::string> stillHeld = [&] {
        std::vector<std::string> held;
        for (const auto& conversation : model->localConvList())
            held.push_back(conversation.conversationID);
        return held;
    }();
    EXPECT_EQ(std::count(stillHeld.begin(), stillHeld.end(), "group_@USER#zero"), 0);
    // The IM SDK no longer lists the conversation.
    bool listed = true;
    ASSERT_TRUE(call([&](auto succ, auto fail) {
        vendors::im::V2TIMManager::sharedInstance().getConversationList(0, 100,
            [&, succ](const std::vector<vendors::im::V2TIMConversation>& page, uint64_t, bool) {
                listed = std::any_of(page.begin(), page.end(),
                    [](const auto& item) { return item.conversationID == "group_@USER#zero"; });
                succ();
            },
            fail);
    }));
    EXPECT_FALSE(listed);
}

TEST_F(ConversationListControllerTest, AFailedPageIsAskedForAgainAtTheNextScrollAtRest)
{
    ASSERT_EQ(im->control("fail", nlohmann::json({ { "op", "getConversationList" }, { "code", 9902 }, { "desc", "页面失败" } }).dump()),
        200u);
    listener = std::make_shared<TabListener>();
    controller = std::make_shared<ConversationListController>();
    controller->view()->setFrame({ 0, 80, 390, 700 });
    window->addSubview(controller->view());
    model = controller->viewModel();
    ASSERT_TRUE(waitFor([&] {
        const auto shown = toasts();
        return std::find(shown.begin(), shown.end(), "页面失败") != shown.end();
    }));
    EXPECT_TRUE(model->dataList().empty());
    EXPECT_FALSE(model->isFinished());
    EXPECT_EQ(model->nextSeq(), 0u);
    controller->scrollViewDidEndDecelerating();
    settledRows(4);
    EXPECT_TRUE(model->isFinished());
    EXPECT_EQ(model->dataList().front()->conversationID, kDefaultConversation);
}

// The login ends (a sign-out) while the list's first requests are under way:
// their answers belong to the finished login, so even a failed page says
// nothing to the player.
TEST_F(ConversationListControllerTest, AnswersThatArriveAfterASignOutSayNothing)
{
    ASSERT_EQ(im->control("fail", nlohmann::json({ { "op", "getConversationList" }, { "code", 6014 }, { "desc", "页面失败" } }).dump()),
        200u);
    const auto before = HVGlobal::global().userInfo();
    model = ConversationListViewModel::create();
    HVGlobal::global().setUserInfo(std::make_shared<HVUserInfo>());
    // Requests are answered in order: each probe's answer (a request the
    // failure does not touch) comes after the answer to the list's request
    // of that moment, and the list goes on by one request per answer (joined
    // groups, the game's conversation, the first page), so after these
    // probes every answer of it has arrived.
    for (int probe = 0; probe < 4; ++probe) {
        bool answered = false;
        vendors::im::V2TIMManager::sharedInstance().getJoinedGroupList(
            [&](const auto&) { answered = true; }, [&](int, const std::string&) { answered = true; });
        ASSERT_TRUE(waitFor([&] { return answered; }));
    }
    settle(std::chrono::milliseconds(300));
    HVGlobal::global().setUserInfo(before);
    const auto shown = toasts();
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_TRUE(model->dataList().empty());
}

TEST_F(ConversationListControllerTest, TapsAndJoinPressesReachTheListeners)
{
    openList();
    ASSERT_TRUE(ui::Automation::tap(*cellOf("group_@USER#mine")->titleLabel()));
    EXPECT_EQ(listener->selected, std::vector<std::string> { "group_@USER#mine" });
    ASSERT_TRUE(ui::Automation::tap(*cellOf(kDefaultConversation)->joinButton()));
    EXPECT_EQ(listener->joined, std::vector<std::string> { kDefaultConversation });
    EXPECT_EQ(listener->selected.size(), 1u) << "a press on the join button is no tap on the row";
}

} // namespace
