/*
 * Draws one conversation row and keeps it current while the cell shows it. The constructor makes
 * the subviews once; fillWithData then sets their content from a row and subscribes to that row's
 * title and picture URL, and layoutSubviews places them by the measured texts. The subscriptions
 * capture the bare cell, so stopFollowing has to end them before the cell takes another row, is
 * reused or is destroyed. A press on the join button runs the action stored in the row, with the
 * nearest view controller and this cell as arguments.
 */
#include "platform/im_groups/ConversationCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVSDKResource.h"
#include "platform/im_chat/ImKitEntry.h"

#include "vendors/im/kit/ConversationCellData.h"
#include "vendors/im/kit/GroupAvatarCache.h"
#include "vendors/im/kit/ImKitTime.h"
#include "vendors/im/kit/UnReadView.h"

#include "os/foundation/Clock.h"
#include "os/ui/Button.h"
#include "os/ui/Font.h"
#include "os/ui/Image.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/ViewController.h"

#include <algorithm>
#include <chrono>

using vendors::im::ConversationCellData;

namespace {

constexpr double kPinnedBackgroundAlpha = 0.9;
constexpr double kBackgroundAlpha = 0.6;

// Wall-clock time cut to whole seconds, passed as the present moment when the row's time is put
// into words.
int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(foundation::clock().wallNow().time_since_epoch()).count();
}

std::shared_ptr<ui::Label> makeLabel(double fontSize, const ui::Color& color)
{
    auto label = std::make_shared<ui::Label>();
    label->setFont(ui::Font::systemFont(fontSize));
    label->setTextColor(color);
    label->setClipsToBounds(true);
    return label;
}

} // namespace

ConversationCell::ConversationCell()
{
    setBackgroundColor(ui::Color::clearColor());
    contentView()->setBackgroundColor(ui::Color::blackColor().withAlpha(kBackgroundAlpha));
    m_onTopImageView = std::make_shared<ui::ImageView>();
    m_onTopImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_onTopImageView->setImage(hv_imagePathForResource("chat_onTop"));
    m_headImageView = std::make_shared<ui::ImageView>();
    m_officialImageView = std::make_shared<ui::ImageView>();
    m_officialImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_officialImageView->setImage(hv_imagePathForResource("chat_gf"));
    m_officialImageView->setHidden(true);
    m_joinButton = std::make_shared<ui::Button>();
    m_joinButton->setBackgroundColor(hv_themeColor());
    m_joinButton->setTitle("加群");
    m_joinButton->setTitleColor(ui::Color::whiteColor());
    m_joinButton->setTitleFont(ui::Font::systemFont(13));
    m_joinButton->setCornerRadius(8);
    m_joinButton->setClipsToBounds(true);
    m_joinButton->setHidden(true);
    // The button lives as long as this cell, which owns it.
    m_joinButton->addTouchUpInsideAction([this](ui::Button&) { joinButtonEvent(); });
    m_timeLabel = makeLabel(11, ui::Color::whiteColor().withAlpha(0.8));
    m_titleLabel = makeLabel(14, ui::Color::whiteColor());
    m_unReadView = std::make_shared<vendors::im::UnReadView>();
    m_subTitleLabel = makeLabel(12, ui::Color::systemGrayColor());
    m_disturbImageView = std::make_shared<ui::ImageView>();
    m_disturbImageView->setTintColor(ui::Color::darkGrayColor());
    m_selectedIcon = std::make_shared<ui::ImageView>();
    // The official mark is laid over the avatar's corner, so it has to come after the avatar in
    // this list.
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> { m_onTopImageView,
             m_headImageView, m_officialImageView, m_joinButton, m_timeLabel, m_titleLabel, m_unReadView,
             m_subTitleLabel, m_disturbImageView, m_selectedIcon })
        contentView()->addSubview(view);
}

// The observers hold a bare pointer to this cell, and the row can outlive it, so they are removed
// here.
ConversationCell::~ConversationCell()
{
    stopFollowing();
}

// Removes both observers from the row they were added to, found through m_convData, and clears the
// tokens. The row itself stays set, so convData() still answers after prepareForReuse. Before the
// first fill there is no row and nothing to remove.
void ConversationCell::stopFollowing()
{
    if (!m_convData)
        return;
    m_convData->title.removeObserver(m_titleToken);
    m_convData->faceUrl.removeObserver(m_faceUrlToken);
    m_titleToken = m_faceUrlToken = 0;
}

void ConversationCell::prepareForReuse()
{
    stopFollowing();
    CommonTableViewCell::prepareForReuse();
}

void ConversationCell::fillWithData(std::shared_ptr<vendors::im::CommonCellData> data)
{
    // Data of another type returns before stopFollowing, so the cell keeps its former row and goes
    // on following it.
    auto row = std::dynamic_pointer_cast<ConversationCellData>(data);
    if (!row)
        return;
    // Must come before m_convData changes: the tokens belong to the former row, and without this
    // its observers would go on calling the cell with the wrong title and picture.
    stopFollowing();
    CommonTableViewCell::fillWithData(data);
    m_convData = row;

    // A conversation with nothing in it yet sorts as the distant past and
    // shows no time.
    m_timeLabel->setText(row->time <= ConversationCellData::kDistantPast
            ? std::string()
            : vendors::im::imKitMessageTimeText(row->time, nowSeconds()));
    m_subTitleLabel->setAttributedText(row->subTitle);
    // A muted row shows the icon in place of a number, so its count is set to 0. An unjoined row
    // shows neither: with 5 unread messages it still gets 0, and its icon is hidden.
    if (row->isNotDisturb) {
        const auto icon = hv_imagePathForResource("message_not_disturb");
        m_disturbImageView->setImage(icon ? icon->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate) : nullptr);
        m_disturbImageView->setHidden(row->isUnJoined());
        m_unReadView->setNum(0);
    } else {
        m_disturbImageView->setHidden(true);
        m_unReadView->setNum(row->isUnJoined() ? 0 : row->unreadCount);
    }
    m_joinButton->setHidden(!row->isUnJoined());
    m_timeLabel->setHidden(row->isUnJoined());
    m_onTopImageView->setHidden(!row->isOnTop);
    // Set again at each fill, because a reused cell may still have the background of a pinned row.
    contentView()->setBackgroundColor(
        ui::Color::blackColor().withAlpha(row->isOnTop ? kPinnedBackgroundAlpha : kBackgroundAlpha));

    m_titleLabel->setText(row->title);
    // A new title can need a different width, so the observer asks for a layout as well as setting
    // the text.
    m_titleToken = row->title.observe([this](const std::string& title) {
        m_titleLabel->setText(title);
        setNeedsLayout();
    });
    // Has to run before showAvatar, which reads the row's avatarImage. The composite is looked up
    // by group id and member count; when the cache has none, the row's own image stays.
    if (!row->groupID.empty()) {
        const int32_t members = vendors::im::GroupAvatarCache::memberCount(row->groupID);
        if (auto composite = vendors::im::GroupAvatarCache::cachedAvatar(row->groupID, members))
            row->avatarImage = composite;
    }
    showAvatar(row->faceUrl);
    m_faceUrlToken = row->faceUrl.observe([this](const std::string& url) { showAvatar(url); });
    // The mark shows when the text stands anywhere in the group id; an empty id hides it.
    m_officialImageView->setHidden(row->groupID.find("@GAME#") == std::string::npos);
    setNeedsLayout();
}

// Serves both the fill and the URL observer. A group row sets its avatarImage directly and gives
// the loader a fixed image beside the URL; a one-to-one row gives the loader its avatarImage
// instead.
void ConversationCell::showAvatar(const std::string& faceUrl)
{
    if (!m_convData)
        return;
    if (!m_convData->groupID.empty()) {
        m_headImageView->setImage(m_convData->avatarImage);
        ui::ImageLoader::shared().setImage(*m_headImageView, faceUrl, ui::Image::imageNamed("gameIcon_hold"));
    } else {
        ui::ImageLoader::shared().setImage(*m_headImageView, faceUrl, m_convData->avatarImage);
    }
}

void ConversationCell::joinButtonEvent()
{
    // The list controller stores this action in the row when it hands out the cell; without one a
    // press does nothing.
    if (!m_convData || !m_convData->buttonCselector)
        return;
    ui::ViewController* controller = nearestViewController();
    if (!controller)
        return;
    // Held for the call: the action may reload the list that shows the row.
    const std::shared_ptr<ConversationCellData> row = m_convData;
    // Selected before the action runs, so the action already finds the cell in that state; a false
    // result takes the selection back.
    setSelected(true);
    if (!row->buttonCselector(*controller, *this))
        setSelected(false);
}

void ConversationCell::layoutSubviews()
{
    CommonTableViewCell::layoutSubviews();
    const ui::Rect content = contentView()->bounds();
    const double height = m_convData ? m_convData->heightOfWidth(bounds().width()) : ConversationCellData::kRowHeight;
    // The avatar is a square with 12 points above and below it: a height of 72 gives a side of 48.
    const double side = height - 24;
    const bool checkBox = m_convData && m_convData->showCheckBox;
    if (checkBox) {
        m_selectedIcon->setFrame({ 10, 12 + side / 2 - 10, 20, 20 });
        m_selectedIcon->setHidden(false);
    } else {
        m_selectedIcon->setFrame({ 0, 0, 0, 0 });
        m_selectedIcon->setHidden(true);
    }
    m_onTopImageView->setFrame({ 0, 0, 16, 16 });
    // Reads the check box frame set just above. A shown box ends at 30, so the avatar starts at
    // 45; a hidden one has no width, and the avatar starts at 15.
    const double avatarX = 15 + (checkBox ? m_selectedIcon->frame().maxX() : 0);
    const ui::Rect avatar(avatarX, 12, side, side);
    m_headImageView->setFrame(avatar);
    const vendors::im::ImKitConfig& config = ImKitEntry::sharedInstance().config();
    if (config.avatarType == vendors::im::ImKitAvatarType::Circle) {
        m_headImageView->setCornerRadius(side / 2);
        m_headImageView->setClipsToBounds(true);
    } else if (config.avatarType == vendors::im::ImKitAvatarType::RoundedRectangle) {
        m_headImageView->setCornerRadius(config.avatarCornerRadius);
        m_headImageView->setClipsToBounds(true);
    } else {
        m_headImageView->setCornerRadius(0);
    }
    // Bottom right corner of the avatar: one at (15, 12) with side 48 ends at (63, 60), which puts
    // the mark at (45, 42).
    m_officialImageView->setFrame({ avatar.maxX() - 18, avatar.maxY() - 18, 18, 18 });
    const ui::Size time = m_timeLabel->sizeThatFits({ 0, 0 });
    m_timeLabel->setFrame({ content.width() - 16 - time.width, 14, time.width, time.height });
    const ui::Size title = m_titleLabel->sizeThatFits({ 0, 0 });
    m_titleLabel->setFrame({ avatar.maxX() + 12, 9, std::max(title.width, 120.0), std::max(title.height, 30.0) });
    // The badge keeps the size it already has; only its position is set here.
    const ui::Size badge = m_unReadView->frame().size;
    m_unReadView->setFrame({ content.width() - 16 - badge.width, content.height() - 12 - badge.height, badge.width,
        badge.height });
    m_joinButton->setFrame({ content.width() - 12 - 54, (content.height() - 28) / 2, 54, 28 });
    m_disturbImageView->setFrame({ content.width() - 16 - 16, content.height() - 15 - 16, 16, 16 });
    const ui::Size subtitle = m_subTitleLabel->sizeThatFits({ 0, 0 });
    // The title and badge frames must be set before this, as the line runs from the title's left
    // edge to the badge. With the title at 75 and the badge at 264 it is 189 wide; a badge left of
    // the title gives 0 and not a negative width.
    const double subtitleX = m_titleLabel->frame().minX();
    m_subTitleLabel->setFrame({ subtitleX, content.height() - 14 - subtitle.height,
        std::max(0.0, m_unReadView->frame().minX() - subtitleX), subtitle.height });
}
