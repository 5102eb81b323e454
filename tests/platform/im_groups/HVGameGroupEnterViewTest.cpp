/*
 * Drives the group grid through its public calls: a JSON reply is parsed into a model, handed to
 * setEnter, laid out, and then read back from the visible cells' labels. Join taps go in through
 * UI automation and come out at a recording delegate. A second test uses one cell on its own, with
 * no grid, window or delegate around it.
 */
#include "platform/im_groups/HVGameGroupEnter.h"
#include "platform/im_groups/HVGameGroupEnterCell.h"
#include "platform/im_groups/HVGameGroupEnterView.h"

#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

// Keeps ids in tap order, so one comparison checks both which group was tapped and how many taps
// got through.
class JoinRecorder final : public HVGameGroupEnterViewDelegate {
public:
    void gameGroupEnterViewJoinGroup(HVGameGroupEnterView&, const std::shared_ptr<HVGameGroupEnterItem>& item) override
    {
        joined.push_back(item->GroupId);
    }
    std::vector<std::string> joined;
};

class HVGameGroupEnterViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window->setFrame({ 0, 0, 375, 667 });
        window->makeKeyAndVisible();
        window->addSubview(view);
        window->layoutIfNeeded();
    }
    void TearDown() override { window->setHidden(true); }

    static std::shared_ptr<HVGameGroupEnter> model(const nlohmann::json& reply)
    {
        return std::make_shared<HVGameGroupEnter>(reply.get<HVGameGroupEnter>());
    }
    // Lays out first, so the lookup sees cells for the model set last. The result is null when no
    // cell of this type is visible at that index, which is why the first use asserts on it.
    std::shared_ptr<HVGameGroupEnterCell> tile(size_t index)
    {
        window->layoutIfNeeded();
        return std::dynamic_pointer_cast<HVGameGroupEnterCell>(view->collectionView()->visibleCell({ 0, index }));
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
    std::shared_ptr<HVGameGroupEnterView> view = HVGameGroupEnterView::create({ 0, 0, 375, 667 });
};

TEST_F(HVGameGroupEnterViewTest, TilesShowEachGroupAndAJoinTapReachesTheDelegate)
{
    EXPECT_EQ(view->collectionView()->numberOfItems(), 0u);
    view->setEnter(model({ { "isAdd", 1 }, { "list", nlohmann::json::array() } }));
    window->layoutIfNeeded();
    EXPECT_EQ(view->collectionView()->numberOfItems(), 0u);

    // MemberCount comes once as the string "35" and once as the number 2; both must parse. The
    // first tile then reads 35/500.
    view->setEnter(model({ { "list",
        { { { "GroupId", "@GAME#1001_1" }, { "Name", "官方一群" }, { "MemberCount", "35" }, { "MaxMemberCount", 500 } },
            { { "GroupId", "@GAME#1001_2" }, { "Name", "官方二群" }, { "MemberCount", 2 }, { "MaxMemberCount", 200 } } } } }));
    window->layoutIfNeeded();
    ASSERT_EQ(view->collectionView()->numberOfItems(), 2u);
    auto first = tile(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->textLabel()->text(), "官方一群");
    EXPECT_EQ(first->detailTextLabel()->text(), "群成员 35/500");
    EXPECT_EQ(first->joinButton()->title(), "加入");

    // Without a delegate a join tap does nothing; with one it hears the group.
    ASSERT_TRUE(ui::Automation::tap(*tile(1)->joinButton()));
    auto recorder = std::make_shared<JoinRecorder>();
    view->setDelegate(recorder);
    ASSERT_TRUE(ui::Automation::tap(*tile(1)->joinButton()));
    // Exactly one entry also proves that the tap made before the delegate was set is not delivered
    // late.
    EXPECT_EQ(recorder->joined, std::vector<std::string> { "@GAME#1001_2" });

    // A new model redraws every tile.
    view->setEnter(model({ { "list", { { { "GroupId", "g3" }, { "Name", "新群" }, { "MemberCount", 1 }, { "MaxMemberCount", 9 } } } } }));
    window->layoutIfNeeded();
    // Going from two items to one shows that setEnter replaces the old list and does not append to
    // it.
    ASSERT_EQ(view->collectionView()->numberOfItems(), 1u);
    EXPECT_EQ(tile(0)->textLabel()->text(), "新群");
    EXPECT_EQ(tile(0)->detailTextLabel()->text(), "群成员 1/9");
}

TEST(HVGameGroupEnterCellTest, AJoinTapWithoutABlockDoesNothingAndALongNameStartsAtTheAvatarsTop)
{
    auto cell = std::make_shared<HVGameGroupEnterCell>();
    cell->setFrame({ 0, 0, 343, 60 });
    // Called directly, before any item or block is set; returning without a crash is the whole
    // check.
    cell->joinButtonEvent();
    auto item = std::make_shared<HVGameGroupEnterItem>();
    // Sixty wide letters overfill a cell 343 wide. The label may then grow up to the avatar's top
    // edge but not above it, so the two minY values must be equal.
    item->Name = std::string(60, 'W');
    cell->setItem(item);
    cell->layoutIfNeeded();
    const ui::Rect name = cell->textLabel()->frame();
    EXPECT_DOUBLE_EQ(name.minY(), cell->avatarImageView()->frame().minY());
}

} // namespace
