/*
 * Puts the invitation panel, the audience strip and the request panel in a test window, taps their
 * controls and compares what they show and ask for with the view model. The tests change the
 * model's lists directly and then reload the view, since a view is not expected to pick up a
 * change before that. Rows are looked up after a layout pass, so that cells and frames match the
 * last reload. What a tap led to is read from what the entry actions, the lock requests and the
 * accepted ids recorded, in the order of the taps.
 */
#include "VoiceRoomViewsTestSupport.h"

#include "platform/core/HVColor.h"
#include "platform/voice_rooms/HVVoiceApplyView.h"
#include "platform/voice_rooms/HVVoiceApplyViewCell.h"
#include "platform/voice_rooms/HVVoiceAudienceCell.h"
#include "platform/voice_rooms/HVVoiceAudienceListView.h"
#include "platform/voice_rooms/HVVoiceAudienceView.h"
#include "platform/voice_rooms/HVVoiceRoomAudienceCell.h"

#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

namespace {

using namespace voiceroomtest;

// The bottom panels as the room screen shows them: the panel width × 200 at
// the bottom of a 375-point screen.
const ui::Rect kPanelFrame(0, 812 - 200, 375, 200);

class HVVoiceAudiencePanelsTest : public VoiceRoomViewsTest {
protected:
    // Lays the window out first, so that a list reloaded just before has its cells in place. The
    // result is null when the list gives no cell or one of another class, so check it before the
    // first use.
    template<class Cell> std::shared_ptr<Cell> row(ui::CollectionView& list, size_t index)
    {
        window->layoutIfNeeded();
        return std::dynamic_pointer_cast<Cell>(list.cellForItemAtIndexPath({ 0, index }));
    }
    // Asks for the title of the state the button is in now: a disabled invite button gives "已邀"
    // here, not the title of its normal state.
    static std::string shownTitle(const ui::Button& button) { return button.title(button.state()); }
};

TEST_F(HVVoiceAudiencePanelsTest, TheInvitationPanelShowsEachMembersSeatState)
{
    std::vector<bool> invited;
    model->audienceList = { audience("u2", "小二", HVAudienceInfoModel::TypeAudience),
        audience("u3", "小三", HVAudienceInfoModel::TypeSeated),
        audience("u4", "小四", HVAudienceInfoModel::TypePending) };
    // The actions hold the local vector by reference, so they may run only while this test does.
    // "小三" gets no action, as its button is hidden.
    model->audienceList[0]->action = [&](bool accept) { invited.push_back(accept); };
    model->audienceList[2]->action = [&](bool accept) { invited.push_back(accept); };
    auto panel = shown(std::make_shared<HVVoiceAudienceView>(), kPanelFrame);
    panel->setSeatInfo(std::make_shared<HVSeatInfoModel>());
    panel->setViewModel(model);
    panel->relodLoadList();
    EXPECT_EQ(panel->backgroundColor(), ui::Color::blackColor());
    EXPECT_EQ(panel->maskedCorners(), unsigned(ui::kRectCornerTopLeft | ui::kRectCornerTopRight));
    // The header takes 36 of the 200 points, which leaves 164 for the list.
    EXPECT_EQ(panel->collectionView()->frame(), ui::Rect(0, 36, 375, 164));

    // The title is compared even where the button is hidden: "小三" has a disabled button, and that
    // state alone decides its title.
    const struct {
        const char* name;
        const char* state;
        bool buttonShown;
        bool enabled;
        const char* title;
    } cases[] = {
        { "小二", "邀请上麦", true, true, "邀请" },
        { "小三", "已上麦", false, false, "已邀" },
        { "小四", "已发出邀请", true, false, "已邀" },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        auto cell = row<HVVoiceAudienceCell>(*panel->collectionView(), i);
        ASSERT_TRUE(cell);
        // Three rows of 50 points need 150 of the list's 164, so all of them have cells without
        // scrolling.
        EXPECT_EQ(cell->frame(), ui::Rect(0, 50.0 * i, 375, 50));
        EXPECT_EQ(cell->textLabel()->text(), c.name);
        EXPECT_EQ(cell->detailTextLabel()->text(), c.state);
        EXPECT_EQ(!cell->button()->isHidden(), c.buttonShown);
        EXPECT_EQ(cell->button()->isEnabled(), c.enabled);
        EXPECT_EQ(shownTitle(*cell->button()), c.title);
    }
    // Only the enabled "邀请" answers a tap, asking to invite (NO); the row
    // body does nothing.
    for (size_t i = 0; i < std::size(cases); ++i)
        tapView(*row<HVVoiceAudienceCell>(*panel->collectionView(), i)->button());
    tapView(*row<HVVoiceAudienceCell>(*panel->collectionView(), 0)->textLabel());
    EXPECT_EQ(invited, (std::vector<bool> { false }));
    auto invite = row<HVVoiceAudienceCell>(*panel->collectionView(), 0)->button();
    // The button starts at x = 309, and 12 points above and below its height of 26 fill the
    // 50-point row.
    EXPECT_EQ(invite->frame(), ui::Rect(375 - 14 - 52, 12, 52, 26));

    // Invited, the member reads as pending when the panel is opened again.
    model->audienceList[0]->type = HVAudienceInfoModel::TypePending;
    // The action above only records the tap, so the test sets the new type itself; the reload
    // makes the row read it.
    panel->relodLoadList();
    auto reopened = row<HVVoiceAudienceCell>(*panel->collectionView(), 0);
    EXPECT_EQ(reopened->detailTextLabel()->text(), "已发出邀请");
    EXPECT_EQ(shownTitle(*reopened->button()), "已邀");
    EXPECT_FALSE(reopened->button()->isEnabled());
}

TEST_F(HVVoiceAudiencePanelsTest, TheLockButtonSwitchesAtOnceAndAsksTheViewModel)
{
    auto seat = std::make_shared<HVSeatInfoModel>();
    // The title names what a tap would do, not the present state: a closed seat offers "解锁", an
    // open one "锁定".
    seat->seatIndex = 4;
    seat->isClosed = true;
    auto panel = shown(std::make_shared<HVVoiceAudienceView>(), kPanelFrame);
    panel->setSeatInfo(seat);
    panel->setViewModel(model);
    panel->relodLoadList();
    window->layoutIfNeeded();
    auto lock = panel->seatLockButton();
    EXPECT_EQ(lock->frame(), ui::Rect(375 - 18 - 50, 10, 50, 20));
    EXPECT_EQ(shownTitle(*lock), "解锁");

    tapView(*lock);
    EXPECT_EQ(shownTitle(*lock), "锁定");
    tapView(*lock);
    EXPECT_EQ(shownTitle(*lock), "解锁");
    ASSERT_EQ(model->lockRequests.size(), 2u);
    EXPECT_EQ(model->lockRequests[0].first, seat);
    // The second value is the closed state asked for: false from the tap on "解锁", true from the
    // tap on "锁定".
    EXPECT_FALSE(model->lockRequests[0].second);
    EXPECT_TRUE(model->lockRequests[1].second);
    // The panel does not follow the seat afterwards; a new seat sets it.
    auto open = std::make_shared<HVSeatInfoModel>();
    // The title was "解锁" until here, so the change can only come from the new seat, which counts
    // as open by default.
    panel->setSeatInfo(open);
    EXPECT_EQ(shownTitle(*lock), "锁定");
}

TEST_F(HVVoiceAudiencePanelsTest, TheStripPacksTheAudienceAgainstItsRightEnd)
{
    auto strip = shown(std::make_shared<HVVoiceAudienceListView>(), ui::Rect(375 - 10 - 95, 58, 95, 20));
    strip->setViewModel(model);
    strip->reloadAudienceList();
    EXPECT_EQ(strip->audienceCollectionView()->numberOfItemsInSection(0), 0u);
    // The arrow fills the last 20 of 95 points; the list ends at 69, which leaves a gap of 6.
    EXPECT_EQ(strip->nextButton()->frame(), ui::Rect(75, 0, 20, 20));
    EXPECT_EQ(strip->audienceCollectionView()->frame(), ui::Rect(0, 0, 69, 20));

    // Two arrivals: the first next to the arrow, the second left of it.
    model->audienceList = { audience("u2", "小二", 0), audience("u3", "小三", 1) };
    strip->reloadAudienceList();
    window->layoutIfNeeded();
    auto& list = *strip->audienceCollectionView();
    // Places count from the right end of the 69-point list: 69 - 20 = 49, then 49 - 5 - 20 = 24. A
    // third picture would start at -1 and no longer fit whole.
    EXPECT_EQ(list.rectForItem({ 0, 0 }), ui::Rect(49, 0, 20, 20));
    EXPECT_EQ(list.rectForItem({ 0, 1 }), ui::Rect(24, 0, 20, 20));
    auto first = row<HVVoiceRoomAudienceCell>(list, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->model(), model->audienceList[0]);
    // Half of the 20-point side, which makes the picture a circle.
    EXPECT_EQ(first->imageView()->cornerRadius(), 10);

    // More than fit: the strip shows its right end with the first arrival.
    for (int i = 4; i < 10; ++i)
        model->audienceList.push_back(audience("u" + std::to_string(i), "成员", 0));
    strip->reloadAudienceList();
    window->layoutIfNeeded();
    // Eight entries of 20 points with gaps of 5 take 195 points, far more than the 69 in sight.
    EXPECT_GT(list.contentSize().width, list.bounds().width());
    // The item's rectangle is in content coordinates, which differ from the visible place once the
    // list has scrolled. Converting it to the strip takes the offset into account.
    EXPECT_EQ(list.convertRect(list.rectForItem({ 0, 0 }), strip.get()), ui::Rect(49, 0, 20, 20));
}

TEST_F(HVVoiceAudiencePanelsTest, TheRequestPanelListsRequestsAndAcceptsOnAgree)
{
    auto panel = shown(std::make_shared<HVVoiceApplyView>(), kPanelFrame);
    panel->setViewModel(model);
    panel->relodLoadList();
    EXPECT_EQ(panel->titleLabel()->text(), "上麦申请");
    EXPECT_EQ(panel->titleLabel()->frame().minY(), 10);
    EXPECT_EQ(panel->titleLabel()->frame().midX(), 187.5);
    // Tied to the title's lower edge rather than to a number, so the check holds whatever height
    // the title's font gives.
    EXPECT_EQ(panel->collectionView()->frame().minY(), panel->titleLabel()->frame().maxY());
    EXPECT_EQ(panel->collectionView()->numberOfItemsInSection(0), 0u);

    // The seat index is shown as the request carries it.
    model->addRequest("u5", "小五", 3);
    model->addRequest("u6", "小六", 12);
    panel->relodLoadList();
    auto first = row<HVVoiceApplyViewCell>(*panel->collectionView(), 0);
    auto second = row<HVVoiceApplyViewCell>(*panel->collectionView(), 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->textLabel()->text(), "小五");
    EXPECT_EQ(first->detailTextLabel()->text(), "申请上3号麦");
    EXPECT_EQ(second->detailTextLabel()->text(), "申请上12号麦");
    EXPECT_EQ(first->button()->title(), "同意");
    EXPECT_EQ(first->button()->backgroundColor(), hv_themeColor());

    // The second row is tapped first, to show that a button accepts its own row's request and not
    // simply the first one.
    tapView(*second->button());
    tapView(*first->textLabel());
    EXPECT_EQ(model->accepted, (std::vector<std::string> { "u6" }));
    // The row stays until the next reload.
    EXPECT_EQ(panel->collectionView()->numberOfItemsInSection(0), 2u);
    // The test takes the accepted request out of the model itself; the panel shows one row only
    // after the reload.
    model->applyList.erase(model->applyList.begin() + 1);
    panel->relodLoadList();
    EXPECT_EQ(panel->collectionView()->numberOfItemsInSection(0), 1u);
    tapView(*row<HVVoiceApplyViewCell>(*panel->collectionView(), 0)->button());
    EXPECT_EQ(model->accepted, (std::vector<std::string> { "u6", "u5" }));
}

} // namespace
