#include "GroupInfoTestSupport.h"

#include "platform/im_chat/HVGroupAllMuteModel.h"
#include "platform/im_groups/ConversationListViewModel.h"
#include "platform/im_groups/GroupMembersCell.h"
#include "platform/im_groups/HVGameChatView.h"

#include "vendors/im/kit/ConversationCellData.h"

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
    // Taps the sheet's button of the title on the host.
    static bool tapSheet(const std::string& title) { return tapText(title); }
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
