#include "VoiceRoomViewsTestSupport.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/voice_rooms/HVVoiceMenuCell.h"
#include "platform/voice_rooms/HVVoiceMenuItem.h"
#include "platform/voice_rooms/HVVoiceMenuView.h"

#include "os/ui/ImageView.h"
#include "os/ui/TextLayout.h"

#include <cmath>

namespace {

using namespace voiceroomtest;

class RecordingMenuDelegate : public HVVoiceMenuViewDelegate {
public:
    void menuViewClickItem(HVVoiceMenuView& menu, const std::shared_ptr<HVVoiceMenuItem>& item) override
    {
        EXPECT_EQ(&menu, expectedMenu);
        clicked.push_back(item ? item->type : -1);
    }
    const HVVoiceMenuView* expectedMenu = nullptr;
    std::vector<int64_t> clicked;
};

class HVVoiceMenuViewTest : public VoiceRoomViewsTest {
protected:
    // The menu where the room screen puts it: 10 in from the right, 26 up
    // from the bottom, 36 × 128.
    std::shared_ptr<HVVoiceMenuView> menuView()
    {
        auto menu = shown(std::make_shared<HVVoiceMenuView>(), ui::Rect(375 - 10 - 36, 812 - 26 - 128, 36, 128));
        menu->setViewModel(model);
        delegate.expectedMenu = menu.get();
        menu->setDelegate(&delegate);
        return menu;
    }
    static std::shared_ptr<HVVoiceMenuItem> item(int64_t type, const char* image)
    {
        auto entry = std::make_shared<HVVoiceMenuItem>();
        entry->type = type;
        entry->normalImage = entry->selectImage = hv_imagePathForResource(image);
        return entry;
    }
    std::shared_ptr<HVVoiceMenuCell> cellAt(HVVoiceMenuView& menu, size_t index)
    {
        window->layoutIfNeeded();
        return std::dynamic_pointer_cast<HVVoiceMenuCell>(menu.collectionView()->cellForItemAtIndexPath({ 0, index }));
    }

    RecordingMenuDelegate delegate;
};

TEST_F(HVVoiceMenuViewTest, TheMenuFillsFromTheBottomUp)
{
    auto menu = menuView();
    EXPECT_EQ(menu->collectionView()->numberOfItemsInSection(0), 0u);

    // A member on a seat: the voice settings alone, in the lowest slot.
    menu->setItems({ item(HVVoiceMenuItem::TypeVoiceSetting, "voice_setting") });
    ASSERT_TRUE(cellAt(*menu, 0));
    EXPECT_EQ(cellAt(*menu, 0)->frame(), ui::Rect(0, 92, 36, 36));

    // The owner: the requests above the voice settings.
    menu->setItems({ item(HVVoiceMenuItem::TypeApply, "voice_message"),
        item(HVVoiceMenuItem::TypeVoiceSetting, "voice_setting") });
    EXPECT_EQ(cellAt(*menu, 0)->frame(), ui::Rect(0, 46, 36, 36));
    EXPECT_EQ(cellAt(*menu, 1)->frame(), ui::Rect(0, 92, 36, 36));
    EXPECT_EQ(cellAt(*menu, 0)->cornerRadius(), 18);
    EXPECT_EQ(cellAt(*menu, 0)->backgroundColor(), hv_themeDarkBgColor());

    // A tap on each icon reports its entry.
    tapView(*cellAt(*menu, 0));
    tapView(*cellAt(*menu, 1));
    EXPECT_EQ(delegate.clicked, (std::vector<int64_t> { HVVoiceMenuItem::TypeApply, HVVoiceMenuItem::TypeVoiceSetting }));
    // Without a delegate the taps go nowhere.
    menu->setDelegate(nullptr);
    tapView(*cellAt(*menu, 0));
    EXPECT_EQ(delegate.clicked.size(), 2u);
}

TEST_F(HVVoiceMenuViewTest, TheRequestBadgeCountsThePendingRequests)
{
    auto menu = menuView();
    menu->setItems({ item(HVVoiceMenuItem::TypeApply, "voice_message"),
        item(HVVoiceMenuItem::TypeVoiceSetting, "voice_setting") });
    ASSERT_TRUE(cellAt(*menu, 0)->badge());
    EXPECT_TRUE(cellAt(*menu, 0)->badgeFrame().isEmpty());

    const ui::Font font = hv_mediumFontOfSize(8);
    const struct {
        size_t requests;
        const char* text;
        bool shown;
    } cases[] = { { 0, "0", false }, { 1, "1", true }, { 12, "12", true } };
    double lastWidth = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        model->setRequestCount(c.requests);
        menu->refreshMenuView();
        const auto apply = cellAt(*menu, 0);
        ASSERT_TRUE(apply);
        EXPECT_EQ(*menu->items()[0]->bage, c.text);
        EXPECT_EQ(apply->badge()->text, c.text);
        EXPECT_FALSE(menu->items()[1]->bage);
        const ui::Rect badge = apply->badgeFrame();
        EXPECT_EQ(!badge.isEmpty(), c.shown);
        if (!c.shown)
            continue;
        // 14 high, the text's width plus 12, centred 5 right of and 4 above
        // the icon's centre; wider for a longer count.
        ui::TextStyle style;
        style.font = font;
        const double text = std::ceil(ui::TextLayout(nullptr, ui::AttributedString(c.text), style, 0).size().width);
        EXPECT_EQ(badge.height(), 14);
        EXPECT_EQ(badge.width(), std::max(14.0, text + 12));
        EXPECT_EQ(badge.center(), ui::Point(18 + 5, 18 - 4));
        EXPECT_GT(badge.width(), lastWidth);
        lastWidth = badge.width();
        EXPECT_EQ(apply->badge()->textColor, hv_LightWhiteColor());
    }

    // A rebuild of the entries brings them without a count until the next
    // refresh.
    menu->setItems({ item(HVVoiceMenuItem::TypeApply, "voice_message") });
    EXPECT_TRUE(cellAt(*menu, 0)->badgeFrame().isEmpty());
    // Without a request entry the refresh changes nothing.
    menu->setItems({ item(HVVoiceMenuItem::TypeVoiceSetting, "voice_setting") });
    menu->refreshMenuView();
    EXPECT_FALSE(menu->items()[0]->bage);
}

} // namespace
