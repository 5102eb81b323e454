/*
 * Tests the small pieces that conversation rows are built from: the unread badge, the tap action
 * of a cell, the group picture cache and the observable row data. The badge, cache and data tests
 * call their class directly, while the tap test needs a visible window with controllers' views in
 * it, because the action is looked up from where the cell sits. The cache test works in a
 * temporary home directory and removes the default it wrote.
 */
#include "vendors/im/kit/CommonCellData.h"
#include "vendors/im/kit/CommonTableViewCell.h"
#include "vendors/im/kit/ConversationCellData.h"
#include "vendors/im/kit/GroupAvatarCache.h"
#include "vendors/im/kit/UnReadView.h"

#include "os/foundation/Sandbox.h"
#include "os/foundation/UserDefaults.h"
#include "os/ui/Automation.h"
#include "os/ui/Image.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"
#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vendors::im {
namespace {

TEST(ImKitRowPiecesTest, TheUnreadBadgeShowsTheCountUpTo99AndHidesAtZero)
{
    struct Row {
        int32_t count;
        const char* text;
    };
    // Zero and negative counts both hide the badge. 99 is the last count shown as a number; from
    // 100 on the text is "99+".
    const Row rows[] = { { 0, "" }, { -3, "" }, { 1, "1" }, { 99, "99" }, { 100, "99+" }, { 150, "99+" } };
    UnReadView badge;
    for (const Row& row : rows) {
        badge.setNum(row.count);
        EXPECT_EQ(badge.text(), row.text) << row.count;
        EXPECT_EQ(badge.isHidden(), std::string(row.text).empty()) << row.count;
        if (!badge.isHidden()) {
            // The pill fills the view, so the view's frame is the pill's.
            EXPECT_EQ(badge.badgeFrame(), badge.bounds()) << row.count;
            EXPECT_GT(badge.bounds().width(), 0) << row.count;
        }
    }
    badge.setNum(5);
    const double narrow = badge.bounds().width();
    badge.setNum(150);
    // The badge sizes itself to its text, so "99+" must come out wider than "5".
    EXPECT_GT(badge.bounds().width(), narrow);
}

// A controller of the list's kind and one of another kind, each counting the
// taps its action heard.
class ListOwner : public ui::ViewController {
public:
    void didTap(CommonTableViewCell& cell)
    {
        tapped.push_back(&cell);
    }
    // Holds plain pointers, used only to compare identity; the list does not keep the cells alive.
    std::vector<CommonTableViewCell*> tapped;
};
// Has no didTap, so an action made from ListOwner's method has nothing to call here.
class OtherOwner : public ui::ViewController { };

TEST(ImKitRowPiecesTest, ATapSendsTheRowsActionToTheNearestControllerThatAnswersIt)
{
    auto window = std::make_shared<ui::Window>();
    window->setFrame({ 0, 0, 320, 480 });
    window->makeKeyAndVisible();
    auto owner = std::make_shared<ListOwner>();
    auto other = std::make_shared<OtherOwner>();
    // The two views are stacked without overlap, so a tap on a cell in one cannot land in the
    // other.
    owner->view()->setFrame({ 0, 0, 320, 200 });
    other->view()->setFrame({ 0, 200, 320, 200 });
    window->addSubview(owner->view());
    window->addSubview(other->view());

    auto data = std::make_shared<CommonCellData>();
    // The action names the method but no target object; the target is found at tap time from the
    // cell's place in the view tree.
    data->cselector = commonCellSelector(&ListOwner::didTap);
    auto cell = std::make_shared<CommonTableViewCell>();
    cell->setFrame({ 0, 0, 320, 60 });
    cell->fillWithData(data);
    owner->view()->addSubview(cell);
    ASSERT_TRUE(ui::Automation::tap(*cell));
    ASSERT_EQ(owner->tapped.size(), 1u);
    EXPECT_EQ(owner->tapped[0], cell.get());
    EXPECT_TRUE(cell->isSelected());

    // Under a controller of another kind the action finds no answer.
    auto stray = std::make_shared<CommonTableViewCell>();
    stray->setFrame({ 0, 0, 320, 60 });
    // Uses the same data as the first cell, so only the controller above it differs.
    stray->fillWithData(data);
    other->view()->addSubview(stray);
    ASSERT_TRUE(ui::Automation::tap(*stray));
    // The tap itself was delivered, yet the count stays at 1: an unanswered action is dropped and
    // does not reach the other controller.
    EXPECT_EQ(owner->tapped.size(), 1u);

    // Without an action the cell takes no taps of its own.
    cell->setSelected(false);
    // Refilling a used cell with data that has no action must also take away the tap recognizer
    // from the earlier fill, as happens when a cell is reused.
    cell->fillWithData(std::make_shared<CommonCellData>());
    EXPECT_TRUE(cell->gestureRecognizers().empty());
    ui::Automation::tap(*cell);
    EXPECT_EQ(owner->tapped.size(), 1u);
    EXPECT_FALSE(cell->isSelected());
    window->setHidden(true);
}

TEST(ImKitRowPiecesTest, TheGroupPictureCacheFindsThePictureOfTheGroupsKeptMemberCount)
{
    testsupport::ScopedTempDir home { "group-avatar" };
    foundation::setHomeDirectory(home.path());
    // The ID holds characters that have a meaning in file paths, and the count and the picture
    // must still be stored and found under it.
    const std::string group = "@GAME#1001_1/../x";
    EXPECT_EQ(GroupAvatarCache::memberCount(group), 0);
    GroupAvatarCache::setMemberCount(group, 7);
    EXPECT_EQ(GroupAvatarCache::memberCount(group), 7);
    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey("ImKitGroupAvatarMemberCount_" + group), 7);

    // Keeping a member count does not make a picture; the lookup finds nothing until one is
    // stored.
    EXPECT_FALSE(GroupAvatarCache::cachedAvatar(group, 7));
    const auto picture = ui::Image::imageWithColor(ui::Color::redColor(), { 8, 8 });
    ASSERT_TRUE(GroupAvatarCache::storeAvatar(group, 7, *picture));
    const auto cached = GroupAvatarCache::cachedAvatar(group, 7);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->size(), picture->size());
    // Drawn for another count, the picture no longer fits the group.
    EXPECT_FALSE(GroupAvatarCache::cachedAvatar(group, 8));
    EXPECT_FALSE(GroupAvatarCache::cachedAvatar("", 7));

    // Removed while the temporary home is still set, so the count does not carry over into later
    // tests.
    foundation::UserDefaults::standard().removeObjectForKey("ImKitGroupAvatarMemberCount_" + group);
    foundation::setHomeDirectory("");
}

TEST(ImKitRowPiecesTest, ARowsTitleTellsItsObserversOfChangesButACopyDoesNot)
{
    ConversationCellData row;
    row.title = "旧名";
    std::vector<std::string> heard;
    const uint64_t token = row.title.observe([&](const std::string& title) { heard.push_back(title); });
    // Assigning the value it already has is no change, so observers hear nothing.
    row.title = "旧名";
    row.title = "新名";
    ConversationCellData copy = row;
    copy.title = "副本";
    // Only "新名" was heard: the copy took the title's value but not its observers, so "副本" went
    // unreported.
    EXPECT_EQ(heard, std::vector<std::string> { "新名" });
    row.title.removeObserver(token);
    row.title = "再改";
    EXPECT_EQ(heard.size(), 1u);

    ConversationCellData same;
    same.conversationID = row.conversationID = "group_a";
    same.title = "别的";
    // The titles differ here, "再改" against "别的", so rows with the same conversation ID count as
    // equal whatever their titles.
    EXPECT_TRUE(row.isEqual(same));
    EXPECT_EQ(row.heightOfWidth(10), 72);
}

} // namespace
} // namespace vendors::im
