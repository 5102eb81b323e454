#include "GroupInfoTestSupport.h"

#include "platform/im_chat/ChatInputBar.h"
#include "platform/im_chat/HVGroupAllMuteModel.h"
#include "platform/im_chat/ImKitEntry.h"
#include "platform/im_groups/ConversationListViewModel.h"
#include "platform/im_groups/GroupMembersCell.h"
#include "platform/im_groups/HVGameChatView.h"
#include "platform/im_groups/HVGroupMemberView.h"
#include "platform/im_groups/HVGroupPendencyView.h"

#include "platform/im_groups/HVCustomGroupDataModel.h"

#include "vendors/im/kit/ConversationCellData.h"
#include "vendors/im/kit/GroupPendencyViewModel.h"

#include "os/foundation/NotificationCenter.h"
#include "os/ui/PopupPresenter.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Sections = std::vector<std::vector<std::string>>;

class GroupInfoControllerTest : public grouptest::GroupInfoTest {
protected:
    // Taps a switch and waits until the service heard the operation.
    void tapSwitch(GroupInfoController& controller, const std::string& title)
    {
        auto toggle = switchOf(controller, title);
        ASSERT_TRUE(toggle) << title;
        ASSERT_TRUE(ui::Automation::tap(*toggle)) << title;
    }
};

TEST_F(GroupInfoControllerTest, TheTableFollowsTheRoleAndTheKindOfGroup)
{
    const std::vector<std::string> top = { "card" };
    const std::vector<std::string> members = { "群成员", "members" };
    const std::vector<std::string> intro = { "群简介" };
    const std::vector<std::string> quiet = { "消息免打扰+off", "置顶聊天+off" };
    const std::vector<std::string> manage = { "入群申请审核", "加群自动审核+on", "全体禁言+off" };
    const std::vector<std::string> rules = { "群聊创建说明" };
    struct Row {
        const char* groupId;
        Sections expected;
    };
    const std::vector<Row> rows = {
        // A plain member of a game group.
        { "@GAME#123_2", { top, members, intro, quiet, { "退出群聊" } } },
        // A plain member of a player group bound here sees the bind row on
        // and disabled, of one bound elsewhere no bind row.
        { "@USER#8", { top, members, intro, quiet, { "绑定当前游戏+on(disabled)" }, rules, { "退出群聊" } } },
        { "@USER#9", { top, members, intro, quiet, rules, { "退出群聊" } } },
        // An admin manages and binds, and quits.
        { "@USER#10", { top, members, intro, manage, quiet, { "绑定当前游戏+on" }, rules, { "退出群聊" } } },
        // The owner dismisses, except a "Work" group's.
        { "@USER#7", { top, members, intro, manage, quiet, { "绑定当前游戏+off" }, rules, { "解散群聊" } } },
        { "@USER#11", { top, members, intro, manage, quiet, { "绑定当前游戏+off" }, rules, { "退出群聊" } } },
    };
    for (const Row& row : rows) {
        auto page = openProfile(row.groupId);
        EXPECT_EQ(rowsOf(*page->infoController()), row.expected) << row.groupId;
        page->removeFromSuperview();
    }

    auto game = openProfile("@GAME#123_2");
    auto card = std::dynamic_pointer_cast<vendors::im::ProfileCardCellData>(game->infoController()->data()[0][0]);
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isOfficial);
    EXPECT_EQ(card->name, "官方二群");
    game->removeFromSuperview();

    // An introduction of spaces shows the placeholder; the count row the
    // whole group, the strip at most five.
    auto spaces = openProfile("@USER#9");
    auto introduction = std::dynamic_pointer_cast<SubtitleTextCellData>(spaces->infoController()->data()[2][0]);
    ASSERT_TRUE(introduction);
    EXPECT_EQ(introduction->value.value(), GroupInfoController::kEmptyIntroduction);
    spaces->removeFromSuperview();
    auto owned = openProfile("@USER#7");
    auto count = std::dynamic_pointer_cast<vendors::im::TextCellData>(owned->infoController()->data()[1][0]);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->value, "6人");
    EXPECT_EQ(owned->infoController()->memberData().size(), 5u);
}

} // namespace

namespace {

TEST_F(GroupInfoControllerTest, ASwitchIgnoresTapsWhileItsOperationRunsAndAFailedPinStaysOffUnannounced)
{
    auto page = openProfile("@USER#7");
    GroupInfoController& controller = *page->infoController();
    int announced = 0;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(kTopConversationListChangedNotification,
        [&](const auto&) { ++announced; });

    // The service holds the pin back; the second tap is taken back at once.
    ASSERT_EQ(im->control("delay", R"({"op":"pinConversation","ms":500})"), 200u);
    auto pin = switchOf(controller, "置顶聊天");
    ASSERT_TRUE(pin);
    ASSERT_TRUE(ui::Automation::tap(*pin));
    EXPECT_TRUE(pin->isOn());
    ASSERT_TRUE(ui::Automation::tap(*pin));
    EXPECT_TRUE(pin->isOn()) << "a tap while the pin runs changes nothing";
    ASSERT_TRUE(settleUntil([&] { return announced == 1; }));
    // A second pin would have been announced as well.
    settle(1s);
    EXPECT_EQ(announced, 1);

    // Unpinning fails: the switch turns back on and nobody hears of it.
    ASSERT_EQ(im->control("fail", R"({"op":"pinConversation","code":10007,"desc":"no"})"), 200u);
    pin = switchOf(controller, "置顶聊天");
    ASSERT_TRUE(ui::Automation::tap(*pin));
    EXPECT_FALSE(pin->isOn());
    ASSERT_TRUE(settleUntil([&] { return switchOf(controller, "置顶聊天")->isOn(); }));
    settle(300ms);
    EXPECT_EQ(announced, 1);
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(GroupInfoControllerTest, AllMuteSetsTheGroupThenTellsTheMembersAndAFailureFlipsBackWithoutATip)
{
    grouptest::SecondClient& member = secondClient("m2");
    auto page = openProfile("@USER#7");
    GroupInfoController& controller = *page->infoController();

    tapSwitch(controller, "全体禁言");
    ASSERT_TRUE(settleUntil([&] { return !requestsTo("v1/ChatTools/sendSystemNotice").empty(); }));
    EXPECT_EQ(im->service().groupRecord("@USER#7").value()["allMuted"], true);
    const auto tip = requestsTo("v1/ChatTools/sendSystemNotice")[0]["parameters"];
    EXPECT_EQ(tip["groupId"], "@USER#7");
    const nlohmann::json content = nlohmann::json::parse(tip["content"].get<std::string>());
    EXPECT_EQ(content["resetApiType"], "groupTips");
    EXPECT_EQ(content["data"], (nlohmann::json { { "sender", "me" }, { "sendername", "小明" }, { "role", 400 },
                                   { "allmute", true } }));
    // The other member's chat reads the tip as all-muted.
    ASSERT_TRUE(settleUntil([&] { return !member.customData.empty(); }));
    const std::string heard = member.customData.back();
    EXPECT_TRUE(HVGroupAllMuteModel::fromPayload(heard.substr(heard.find(':') + 1)).isAllMuted()) << heard;

    // The IM refuses: the switch turns back and no tip goes out.
    settle(300ms);
    ASSERT_EQ(im->control("fail", R"({"op":"setGroupInfo","code":10007,"desc":"no"})"), 200u);
    tapSwitch(controller, "全体禁言");
    ASSERT_TRUE(settleUntil([&] { return !switchOf(controller, "全体禁言")->isOn(); }));
    settle(500ms);
    EXPECT_TRUE(switchOf(controller, "全体禁言")->isOn() == false);
    EXPECT_EQ(requestsTo("v1/ChatTools/sendSystemNotice").size(), 1u);
    EXPECT_EQ(im->service().groupRecord("@USER#7").value()["allMuted"], true);
}

TEST_F(GroupInfoControllerTest, UnbindingSendsGameZeroAndAPlainMemberNoLongerSeesTheRow)
{
    auto page = openProfile("@USER#10");
    tapSwitch(*page->infoController(), "绑定当前游戏");
    ASSERT_TRUE(settleUntil([&] {
        const auto record = im->service().groupRecord("@USER#10");
        return record && (*record)["customInfo"]["groupdata"] != R"({"bindGameId":"123","bindGameName":"游戏"})";
    }));
    const auto sent = requestsTo("v1/ChatTools/updateGroup");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["parameters"]["gid"], "0");
    const auto stored = HVCustomGroupDataModel::fromGroupData(
        im->service().groupRecord("@USER#10").value()["customInfo"]["groupdata"].get<std::string>());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->bindGameId, "0");
    page->removeFromSuperview();

    // Made a plain member, the player opens the profile again.
    ASSERT_EQ(im->control("role", R"({"groupID":"@USER#10","userID":"me","role":200})"), 200u);
    auto again = openProfile("@USER#10");
    for (const auto& section : rowsOf(*again->infoController())) {
        for (const auto& row : section)
            EXPECT_FALSE(row.starts_with("绑定当前游戏")) << row;
    }
}

// The chat page of a group, as the list opens it.
std::shared_ptr<HVGameChatView> openChat(ui::View& host, const std::string& groupId)
{
    auto conversation = std::make_shared<vendors::im::ConversationCellData>();
    conversation->conversationID = "group_" + groupId;
    conversation->groupID = groupId;
    auto chat = HVGameChatView::create(host.bounds());
    host.addSubview(chat);
    chat->setConversationData(conversation);
    return chat;
}

TEST_F(GroupInfoControllerTest, QuittingInsideAChatPageClosesBothWithOneFadeAndOutsideOneNothing)
{
    auto chat = openChat(*host, "@USER#8");
    settle(300ms);
    chat->moreButtonEvent();
    std::shared_ptr<HVGroupInfoView> profile;
    for (const auto& view : chat->subviews()) {
        if (auto found = std::dynamic_pointer_cast<HVGroupInfoView>(view))
            profile = found;
    }
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->infoController()->viewModel(), chat->chat()->pendencyViewModel());
    waitLoaded(*profile->infoController());
    // The profile fades in over 0.33 s.
    settle(400ms);
    auto button = std::dynamic_pointer_cast<vendors::im::ButtonCell>(cellTitled(*profile->infoController(), "退出群聊"));
    ASSERT_TRUE(button);
    ASSERT_TRUE(ui::Automation::tap(*button->button()));
    settle(500ms);
    ASSERT_TRUE(tapSheetConfirm(*profile));
    ASSERT_TRUE(settleUntil([&] { return membersOf("@USER#8") == std::vector<std::string> { "owner" }; }));
    // The chat page fades out, then goes, with the profile inside it.
    ASSERT_TRUE(settleUntil([&] { return chat->superview() == nullptr; }));
    EXPECT_EQ(chat->alpha(), 0);
    EXPECT_EQ(profile->superview(), chat.get()) << "the profile goes with the chat page";

    // A profile of its own stays after the player left.
    auto alone = openProfile("@USER#9");
    auto quit = std::dynamic_pointer_cast<vendors::im::ButtonCell>(cellTitled(*alone->infoController(), "退出群聊"));
    ASSERT_TRUE(quit);
    ASSERT_TRUE(ui::Automation::tap(*quit->button()));
    settle(500ms);
    ASSERT_TRUE(tapSheetConfirm(*alone));
    ASSERT_TRUE(settleUntil([&] { return membersOf("@USER#9").size() == 1; }));
    settle(1s);
    EXPECT_EQ(alone->superview(), host.get());
    EXPECT_EQ(alone->alpha(), 1);
}

// A group dismissed while its chat page is open: its profile says so and the
// player goes back to the list, the chat page closing as after a
// dismissal made here, instead of a blank profile with "退出群聊".
TEST_F(GroupInfoControllerTest, AGroupDismissedMeanwhileClosesItsChatWithTheReason)
{
    auto chat = openChat(*host, "@USER#8");
    settle(300ms);
    bool dismissed = false;
    secondClient("owner").manager.dismissGroup("@USER#8", [&] { dismissed = true; }, nullptr);
    ASSERT_TRUE(settleUntil([&] { return dismissed; }));

    chat->moreButtonEvent();
    ASSERT_TRUE(settleUntil([&] { return ui::Automation::isTextShown("群组不存在"); }));
    ASSERT_TRUE(settleUntil([&] { return chat->superview() == nullptr; }));
    EXPECT_FALSE(ui::Automation::isTextShown("退出群聊"));
    // Both look-ups of the profile failed alike: the player is told once.
    settle(300ms);
    EXPECT_EQ(ui::Automation::findAll({ ui::ViewQuery::By::Text, "群组不存在" }).size(), 1u);
}

// What changes while the player's IM connection is away reaches no page;
// once the connection is back, the chat's all-mute cover and the open
// profile read the group again.
TEST_F(GroupInfoControllerTest, AfterALostConnectionTheChatCoverAndTheProfileReadTheGroupAgain)
{
    auto chat = openChat(*host, "@USER#8");
    auto profile = openProfile("@USER#8");
    auto bar = std::static_pointer_cast<ChatInputBar>(chat->chat()->inputController()->inputBar());
    const auto shownName = [&] {
        auto card = std::dynamic_pointer_cast<vendors::im::ProfileCardCellData>(profile->infoController()->data()[0][0]);
        return card ? card->name : std::string();
    };
    ASSERT_EQ(shownName(), "绑定群");
    ASSERT_TRUE(bar->allMuteButton()->isHidden());

    // The owner mutes everyone and renames the group without the platform's
    // tip, so nothing tells the pages.
    vendors::im::V2TIMGroupInfo change;
    change.groupID = "@USER#8";
    change.groupName = "改名群";
    change.allMuted = true;
    bool changed = false;
    secondClient("owner").manager.setGroupInfo(change, [&] { changed = true; }, nullptr);
    ASSERT_TRUE(settleUntil([&] { return changed; }));
    settle(300ms);
    EXPECT_TRUE(bar->allMuteButton()->isHidden());
    EXPECT_EQ(shownName(), "绑定群");

    std::vector<int32_t> states;
    const foundation::ObserverToken heard = foundation::NotificationCenter::defaultCenter().addObserver(
        ImKitNotification_TIMConnListener, [&](const foundation::Notification& notification) {
            if (const auto* state = std::any_cast<int32_t>(&notification.object))
                states.push_back(*state);
        });
    ASSERT_TRUE(im->sharedService()->dropUser("me"));
    EXPECT_TRUE(settleUntil([&] { return !bar->allMuteButton()->isHidden(); })) << ::testing::PrintToString(states);
    foundation::NotificationCenter::defaultCenter().removeObserver(heard);
    EXPECT_TRUE(settleUntil([&] { return shownName() == "改名群"; }));
    // The profile's other readings finish here, not while the session ends.
    EXPECT_TRUE(settleUntil([&] { return !profile->infoController()->isLoading(); }));
    settle(3s);
}

// A chat and its profile opened while the player's IM link is held away
// get no group at first: the profile is blank and the chat's all-mute cover
// stays down; in the owner's group the members page shows no member, and
// the chat's join-request tip and the join-request list no request. Once
// the link is back, each reads the group, though no return was heard by a
// page that was there when the link went.
TEST_F(GroupInfoControllerTest, PagesOpenedWhileTheLinkIsAwayReadTheGroupOnceItIsBack)
{
    vendors::im::V2TIMGroupInfo change;
    change.groupID = "@USER#8";
    change.allMuted = true;
    bool changed = false;
    secondClient("owner").manager.setGroupInfo(change, [&] { changed = true; }, nullptr);
    ASSERT_TRUE(settleUntil([&] { return changed; }));
    ASSERT_EQ(im->control("joinApplication",
                  R"({"groupID":"@USER#7","fromUser":"a1","requestMsg":"让我进"})"), 200u);
    ASSERT_TRUE(im->sharedService()->setUserOffline("me", true));
    ASSERT_TRUE(settleUntil([] { return ImKitEntry::sharedInstance().linkAway(); }));

    auto chat = openChat(*host, "@USER#8");
    auto profile = openProfile("@USER#8");
    auto bar = std::static_pointer_cast<ChatInputBar>(chat->chat()->inputController()->inputBar());
    auto owned = openChat(*host, "@USER#7");
    auto members = std::make_shared<HVGroupMemberView>(host->bounds());
    host->addSubview(members);
    members->setGroupId("@USER#7");
    // The list as the profile opens it, over a model nobody else reads.
    auto requests = vendors::im::GroupPendencyViewModel::create();
    requests->setGroupId("@USER#7");
    auto requestPage = std::make_shared<HVGroupPendencyView>(host->bounds());
    requestPage->setViewModel(requests);
    host->addSubview(requestPage);
    const auto memberIds = [&] {
        std::vector<std::string> ids;
        for (const auto& section : members->memberData()) {
            for (const auto& member : section)
                ids.push_back(member.userID);
        }
        return ids;
    };
    const auto tipCount = [&] { return owned->chat()->pendencyViewModel()->unReadCnt().value(); };
    const auto shownName = [&] {
        const auto& data = profile->infoController()->data();
        auto card = data.empty() || data[0].empty()
            ? nullptr
            : std::dynamic_pointer_cast<vendors::im::ProfileCardCellData>(data[0][0]);
        return card ? card->name : std::string();
    };
    settle(1s);
    EXPECT_EQ(shownName(), "");
    EXPECT_TRUE(bar->allMuteButton()->isHidden());
    EXPECT_TRUE(memberIds().empty());
    EXPECT_FALSE(members->groupInfo().has_value());
    EXPECT_EQ(tipCount(), 0);
    EXPECT_EQ(requestPage->tableView()->numberOfSections(), 0u);

    ASSERT_TRUE(im->sharedService()->setUserOffline("me", false));
    EXPECT_TRUE(settleUntil([&] { return shownName() == "绑定群"; }));
    EXPECT_TRUE(settleUntil([&] { return !bar->allMuteButton()->isHidden(); }));
    EXPECT_TRUE(settleUntil([&] { return !profile->infoController()->isLoading(); }));
    // Each member once, the owner and the admin under "管理"; the group read
    // too, so the owner may remove members.
    const std::vector<std::string> all { "me", "m3", "m2", "m4", "m5", "m6" };
    EXPECT_TRUE(settleUntil([&] { return memberIds() == all && members->groupInfo().has_value(); }))
        << ::testing::PrintToString(memberIds());
    EXPECT_EQ(members->memberData()[0].size(), 2u);
    EXPECT_TRUE(settleUntil([&] { return tipCount() == 1; }));
    EXPECT_TRUE(settleUntil([&] { return requestPage->tableView()->numberOfSections() == 1; }));
    ASSERT_EQ(requests->dataList().value().size(), 1u);
    EXPECT_EQ(requests->dataList().value()[0]->application.fromUser, "a1");
    settle(3s);
}

} // namespace
