/*
 * Draws one group of the search results and handles its button. setupCellData() keeps the model,
 * fills the views and picks the button's look from a status table, and layoutSubviews() places
 * everything from the row's height and the button's left edge. A tap reads the kept model: after
 * the phone check it either opens a card over the search page, for a group of the current game, or
 * routes to the join screen with the group id.
 */
#include "platform/im_groups/HVGroupSearchCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVSDKResource.h"
#include "platform/im_groups/HVGameGroup.h"
#include "platform/im_groups/HVGroupEnterView.h"
#include "platform/im_groups/HVGroupHelper.h"
#include "platform/usercenter/HVRouteHelper.h"

#include "os/ui/Button.h"
#include "os/ui/CollectionView.h"
#include "os/ui/Image.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace {

// One entry per status the button can show; a new status needs a row here to get a button. For
// example "apply" gives "已申请" on a disabled button, while "exists" gives "进群" on an enabled one.
struct GroupSearchStatusLook {
    const char* status;
    const char* title;
    bool enabled;
};
constexpr GroupSearchStatusLook kGroupSearchStatusLooks[] = {
    { "add", "加群", true },
    { "apply", "已申请", false },
    { "exists", "进群", true },
    { "kicking", "被踢出", false },
};

constexpr double kGroupSearchAvatarInset = 16;
constexpr double kGroupSearchButtonWidth = 52;
constexpr double kGroupSearchButtonHeight = 26;
constexpr double kGroupSearchGap = 10;

std::shared_ptr<ui::Label> groupSearchRowLabel(const ui::Font& font, const ui::Color& color)
{
    auto label = std::make_shared<ui::Label>();
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

} // namespace

HVGroupSearchCell::HVGroupSearchCell()
{
    setUpUI();
}

void HVGroupSearchCell::setUpUI()
{
    contentView()->setBackgroundColor(hv_mediumDarkBgColor());
    contentView()->setCornerRadius(dp(10));
    m_faceImageView = std::make_shared<ui::ImageView>();
    m_faceImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Makes a circle only while the face is dp(40) wide, which with the insets means a row of
    // dp(72).
    m_faceImageView->setCornerRadius(dp(20));
    m_faceImageView->setClipsToBounds(true);
    m_officalImageView = std::make_shared<ui::ImageView>();
    if (auto mark = hv_imagePathForResource("chat_gf"))
        m_officalImageView->setImage(hv_imageResizeTo(*mark, { 16, 16 }));
    m_optionButton = std::make_shared<ui::Button>();
    m_optionButton->setTitleFont(hv_regularFontOfSize(13));
    // Plain color images of one point serve as backgrounds, so the color changes with the enabled
    // state and setupCellData() needn't set it.
    m_optionButton->setBackgroundImage(*ui::Image::imageWithColor(hv_themeColor(), { 1, 1 }), ui::ControlState::Normal);
    m_optionButton->setBackgroundImage(
        *ui::Image::imageWithColor(ui::Color::lightGrayColor(), { 1, 1 }), ui::ControlState::Disabled);
    m_optionButton->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
    m_optionButton->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Disabled);
    m_optionButton->setCornerRadius(dp(6));
    m_optionButton->setClipsToBounds(true);
    m_optionButton->addTouchUpInsideAction([this](ui::Button&) { optionButtonEventWithSender(); });
    m_nameLabel = groupSearchRowLabel(hv_mediumFontOfSize(14), hv_LightWhiteColor());
    m_numberLabel = groupSearchRowLabel(hv_regularFontOfSize(12), hv_mediumWhiteColor());
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_faceImageView, m_officalImageView, m_optionButton, m_nameLabel, m_numberLabel })
        contentView()->addSubview(view);
}

void HVGroupSearchCell::setupCellData(const HVGroupSearchModel& data)
{
    m_cellData = data;
    ui::ImageLoader::shared().setImage(*m_faceImageView, data.faceUrl);
    m_nameLabel->setText(data.name);
    m_numberLabel->setText(data.memberCount);
    // Set both ways on each fill, since a reused cell may still show the mark of its former row.
    m_officalImageView->setHidden(data.groupId.find("@GAME#") == std::string::npos);
    // A status the page does not know gets no button rather than the title
    // of the row this cell showed before.
    m_optionButton->setHidden(true);
    for (const GroupSearchStatusLook& look : kGroupSearchStatusLooks) {
        if (data.status != look.status)
            continue;
        m_optionButton->setHidden(false);
        // Both states get the title, so whichever one setEnabled() selects shows the text of this
        // row and none from an earlier one.
        m_optionButton->setTitle(look.title, ui::ControlState::Normal);
        m_optionButton->setTitle(look.title, ui::ControlState::Disabled);
        m_optionButton->setEnabled(look.enabled);
    }
    setNeedsLayout();
}

void HVGroupSearchCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const ui::Rect row = contentView()->bounds();
    const double inset = dp(kGroupSearchAvatarInset);
    // The face is a square as high as the row less both insets. With dp(1) = 1 and a row of 343 by
    // 72, it spans 16 to 56 on both axes.
    const double side = row.height() - 2 * inset;
    m_faceImageView->setFrame({ inset, inset, side, side });
    const ui::Rect face = m_faceImageView->frame();
    // The mark's center lies dp(5) inside the face's lower right corner. In the same row it is
    // centered at 51 and covers 43 to 59, so it sticks out a little. Its size of 16 isn't scaled
    // and matches the resized image.
    m_officalImageView->setFrame({ face.maxX() - dp(5) - 8, face.maxY() - dp(5) - 8, 16, 16 });
    m_optionButton->setFrame({ row.width() - dp(kGroupSearchGap) - dp(kGroupSearchButtonWidth), (row.height() - dp(kGroupSearchButtonHeight)) / 2,
        dp(kGroupSearchButtonWidth), dp(kGroupSearchButtonHeight) });
    const double textLeft = face.maxX() + dp(kGroupSearchGap);
    // The text ends dp(10) before the button, here 281 - 10 - 66 = 205 wide. This room is kept
    // even when the button is hidden, and a very narrow row gives 0 rather than a negative width.
    const double textWidth = std::max(0.0, m_optionButton->frame().minX() - dp(kGroupSearchGap) - textLeft);
    const double nameHeight = m_nameLabel->sizeThatFits({ 0, 0 }).height;
    // The name sits right above the face's middle line and the member count dp(5) below it, so the
    // pair stays around the center whatever the font heights.
    m_nameLabel->setFrame({ textLeft, face.midY() - nameHeight, textWidth, nameHeight });
    const double numberHeight = m_numberLabel->sizeThatFits({ 0, 0 }).height;
    m_numberLabel->setFrame({ textLeft, m_nameLabel->frame().maxY() + dp(5), textWidth, numberHeight });
}

// The status isn't looked at here: joining and entering take the same path, and only the group id
// decides where it leads. A failed phone check ends the tap.
void HVGroupSearchCell::optionButtonEventWithSender()
{
    if (!HVGroupHelper::checkBindPhone(HVGroupHelper::kJoinPhoneMessage))
        return;
    const std::string& groupId = m_cellData.groupId;
    if (hv_isGroupOfGame(groupId, HVConfigure::gameId().value_or(""))) {
        // The card lies over the search page, the grid's superview.
        ui::View* grid = superview();
        // Climbs from the cell to the enclosing collection view, however many views lie between,
        // and stops at null if there is none.
        while (grid && !dynamic_cast<ui::CollectionView*>(grid))
            grid = grid->superview();
        if (grid && grid->superview())
            HVGroupEnterView::showOverView(*grid->superview(), groupId);
        // Returns even when no page was found to carry the card, so a group of the current game
        // never goes on to the route below.
        return;
    }
    HVRouteHelper::jumpRouteCoulmn(HVRouteHelper::kColumnGroup, HVRouteHelper::gameBoxScreen("joinGroup"),
        nlohmann::ordered_json { { "groupId", groupId } }, HVGameBoxLogin::Needed);
}
