/*
 * Builds the parts common to each message row once, in the constructor, and refills them from a
 * MessageCellData whenever fillWithData runs. Filling settles pictures, badges, name line and
 * status and asks for a layout; layoutSubviews then measures the filled labels and places
 * everything from the left edge for incoming messages or mirrored from the right edge for outgoing
 * ones. Two callbacks can arrive after a filling, a changed avatar URL and an answer of the badge
 * check, and both hold the cell and its data weakly. They reach the cell through weak_from_this,
 * so it must be owned by a shared_ptr before it is filled.
 */
#include "platform/im_chat/MessageCell.h"

#include "platform/account/HVAccountHelper.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVModelMapper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/im_chat/HVRechargeLevel.h"
#include "platform/im_chat/ImKitEntry.h"
#include "platform/im_chat/ImKitImages.h"
#include "platform/im_chat/SenderBadgeCheck.h"

#include "vendors/im/kit/ImKitStrings.h"

#include "os/ui/ActivityIndicator.h"
#include "os/ui/AttributedString.h"
#include "os/ui/GestureRecognizer.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using vendors::im::MessageCellData;

namespace {

// These are compared with both the claimed "ownerRole" and the confirmed role; a claim of another
// value, such as 200, gets no badge and asks for no check.
constexpr uint32_t kCellRoleAdministrator = 300;
constexpr uint32_t kCellRoleOwner = 400;

ui::Color messageCellGrey()
{
    return { 0.55, 0.55, 0.58, 1 };
}

} // namespace

// The subviews are created here because the accessors and each filling dereference them without a
// null check.
MessageCell::MessageCell(std::string reuseIdentifier)
    : m_messageReuseIdentifier(std::move(reuseIdentifier))
{
    setBackgroundColor(ui::Color::clearColor());
    buildSubviews();
}

// The data can outlive the cell, so the observer is taken off it here rather than left registered
// for a cell that is gone.
MessageCell::~MessageCell()
{
    stopFollowingAvatarUrl();
}

void MessageCell::buildSubviews()
{
    ui::View& content = *contentView();
    m_avatarView = std::make_shared<ui::ImageView>();
    m_avatarView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_avatarView->setUserInteractionEnabled(true);
    // The gesture closures capture plain this: a shared pointer would make the cell own itself
    // through its own views, and weak_from_this is still empty while the constructor runs.
    m_avatarView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer&) { tellDelegate(&MessageCellDelegate::onSelectMessageAvatar); }));
    // Only Began is passed on, so the later states of the same press do not tell the delegate
    // again.
    auto avatarPress = std::make_shared<ui::LongPressGestureRecognizer>([this](ui::GestureRecognizer& press) {
        if (press.state() == ui::GestureRecognizerState::Began)
            tellDelegate(&MessageCellDelegate::onLongPressMessageAvatar);
    });
    m_avatarView->addGestureRecognizer(avatarPress);
    content.addSubview(m_avatarView);

    m_avatarBoxView = std::make_shared<ui::ImageView>();
    m_avatarBoxView->setContentMode(ui::ContentMode::ScaleAspectFit);
    content.addSubview(m_avatarBoxView);

    // placeAvatarDecorations gives this view a fixed 80 × 30 frame, and Center keeps the badge at
    // its own size inside it instead of stretching it.
    m_identityImageView = std::make_shared<ui::ImageView>();
    m_identityImageView->setContentMode(ui::ContentMode::Center);
    content.addSubview(m_identityImageView);

    m_nameLabel = std::make_shared<ui::Label>();
    m_nameLabel->setFont(ui::Font::systemFont(dp(12)));
    m_nameLabel->setTextColor(messageCellGrey());
    content.addSubview(m_nameLabel);

    m_levelLabel = std::make_shared<ui::Label>();
    m_levelLabel->setFont(ui::Font::systemFont(9, ui::FontWeight::Medium));
    m_levelLabel->setTextColor(hv_colorWithColor(ui::Color::whiteColor(), 0.8));
    m_levelLabel->setTextAlignment(ui::TextAlignment::Center);
    m_levelLabel->setCornerRadius(3);
    m_levelLabel->setClipsToBounds(true);
    m_levelLabel->setEdgeInsets({ 2, 2, 2, 2 });
    m_levelLabel->setUserInteractionEnabled(true);
    m_levelLabel->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer&) { tellDelegate(&MessageCellDelegate::onClickLevelLabel); }));
    content.addSubview(m_levelLabel);

    m_container = std::make_shared<ui::View>();
    m_container->setBackgroundColor(ui::Color::clearColor());
    m_container->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer&) { tellDelegate(&MessageCellDelegate::onSelectMessage); }));
    m_container->addGestureRecognizer(std::make_shared<ui::LongPressGestureRecognizer>([this](ui::GestureRecognizer& press) {
        if (press.state() == ui::GestureRecognizerState::Began)
            tellDelegate(&MessageCellDelegate::onLongPressMessage);
    }));
    content.addSubview(m_container);

    m_indicator = std::make_shared<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::Medium);
    m_indicator->setColor(messageCellGrey());
    content.addSubview(m_indicator);

    m_retryView = std::make_shared<ui::ImageView>();
    m_retryView->setAccessibilityIdentifier("message.retry");
    m_retryView->setUserInteractionEnabled(true);
    // The status is looked at again on the tap because the data is shared and may have changed
    // since applyStatus last showed the mark.
    m_retryView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) {
        if (m_messageData && m_messageData->status == vendors::im::MsgStatus_Fail)
            tellDelegate(&MessageCellDelegate::onRetryMessage);
    }));
    content.addSubview(m_retryView);

    m_readReceiptLabel = std::make_shared<ui::Label>();
    m_readReceiptLabel->setHidden(true);
    m_readReceiptLabel->setFont(ui::Font::systemFont(12));
    m_readReceiptLabel->setTextColor(messageCellGrey());
    m_readReceiptLabel->setLineBreakMode(ui::LineBreakMode::CharWrap);
    content.addSubview(m_readReceiptLabel);
}

// Locking keeps the delegate alive for the length of the call; when it is gone, the touch is
// dropped.
void MessageCell::tellDelegate(void (MessageCellDelegate::*operation)(MessageCell&))
{
    if (auto delegate = m_delegate.lock())
        ((*delegate).*operation)(*this);
}

// Null data leaves the cell as it is. The badge check's answer calls this again with the same
// data, so a filling must give the same result when repeated, in overrides too.
void MessageCell::fillWithData(const std::shared_ptr<MessageCellData>& data)
{
    if (!data)
        return;
    // Must come before applyBadges: waitForBadgeCheck takes m_messageData as the message its
    // answer belongs to.
    m_messageData = data;
    m_avatarView->setImage(data->avatarImage);
    followAvatarUrl(data);
    applyAvatarShape(*data);

    // hideBadges does not touch the bubble style, so without this reset a plain message in a
    // reused row would keep the VIP bubble.
    m_bubbleStyle = 0;
    const std::string cloudData = data->innerMessage ? data->innerMessage->cloudCustomData : std::string();
    if (cloudData.empty()) {
        hideBadges(*data);
    } else {
        // Data that is no JSON object counts as present without any key.
        const nlohmann::json parsed = nlohmann::json::parse(cloudData, nullptr, false);
        applyBadges(parsed.is_object() ? parsed : nlohmann::json::object(), *data);
    }

    const vendors::im::ImKitStrings& strings = vendors::im::ImKitStrings::shared();
    // Only the receipt's text is chosen here; whether it shows is decided by applyStatus and, for
    // incoming messages, by layoutIncoming.
    const bool peerRead = data->innerMessage && data->innerMessage->isPeerRead;
    m_readReceiptLabel->setText(strings.text(peerRead ? "messageRead" : "messageUnread"));
    applyStatus(*data);
    setNeedsLayout();
}

// Drops the earlier observation, loads the present URL and then listens for later ones. Dropping
// first means that filling twice with the same data leaves one observer, not two.
void MessageCell::followAvatarUrl(const std::shared_ptr<MessageCellData>& data)
{
    stopFollowingAvatarUrl();
    std::weak_ptr<MessageCell> weak = std::static_pointer_cast<MessageCell>(weak_from_this().lock());
    std::weak_ptr<MessageCellData> weakData = data;
    // The data stores this closure through its observer, so a strong pointer to the data would
    // keep the data alive through itself, and a strong one to the cell would tie the cell's life
    // to the data's.
    const auto load = [weak, weakData](const std::string& url) {
        auto cell = weak.lock();
        auto shown = weakData.lock();
        if (!cell || !shown)
            return;
        ui::ImageLoader::shared().setImage(*cell->m_avatarView, url, shown->avatarImage);
    };
    // The first load runs even for an empty URL, while the observer below skips empty ones, so a
    // URL that is cleared later leaves the picture on screen.
    load(data->avatarUrl());
    m_observedData = data;
    m_avatarObserverId = data->addAvatarUrlObserver([load](const std::string& url) {
        if (!url.empty())
            load(url);
    });
}

// May be called repeatedly: after the reset the lock fails and nothing is removed. If the data has
// died, its observers went with it.
void MessageCell::stopFollowingAvatarUrl()
{
    if (auto observed = m_observedData.lock())
        observed->removeAvatarUrlObserver(m_avatarObserverId);
    m_observedData.reset();
    m_avatarObserverId = 0;
}

// m_messageData stays until the next filling, so a layout in between still works from the earlier
// message.
void MessageCell::prepareForReuse()
{
    ui::TableViewCell::prepareForReuse();
    m_readReceiptLabel->setText(vendors::im::ImKitStrings::shared().text("messageUnread"));
    stopFollowingAvatarUrl();
}

// A circle takes half the avatar's height as radius, so a 40 high avatar gets 20. Other avatar
// types than these two leave radius and clipping untouched. The configuration is read on each
// filling, so a change shows when the row is next filled.
void MessageCell::applyAvatarShape(const MessageCellData& data)
{
    const vendors::im::ImKitConfig& config = ImKitEntry::sharedInstance().config();
    if (config.avatarType == vendors::im::ImKitAvatarType::Circle) {
        m_avatarView->setCornerRadius(data.cellLayout.avatarSize.height / 2);
        m_avatarView->setClipsToBounds(true);
    } else if (config.avatarType == vendors::im::ImKitAvatarType::RoundedRectangle) {
        m_avatarView->setCornerRadius(config.avatarCornerRadius);
        m_avatarView->setClipsToBounds(true);
    }
}

// Pictures are dropped as well as hidden, so the views hold none of the earlier message's images.
void MessageCell::hideBadges(const MessageCellData& data)
{
    m_identityImageView->setHidden(true);
    m_identityImageView->setImage(nullptr);
    m_avatarBoxView->setHidden(true);
    m_avatarBoxView->setAnimatedImage(nullptr);
    m_levelLabel->setHidden(true);
    applyNameLine(false, data);
}

// Each key is read on its own, and a missing one counts as not claimed. The name line comes last
// because it needs the manager tag decided above it.
void MessageCell::applyBadges(const nlohmann::json& badges, const MessageCellData& data)
{
    applyRoleBadge(badges, data);

    const bool vip = badges.contains("ownerIsVip") && HVAccountHelper::isAdminValue(badges["ownerIsVip"]);
    m_avatarBoxView->setHidden(!vip);
    m_avatarBoxView->setAnimatedImage(vip ? imKitBundleAnimatedImage("month_card_head") : nullptr);
    m_bubbleStyle = vip ? 1 : 0;

    // A value under the key that is no object, such as a number or a text, hides the label just as
    // a missing key does.
    const auto level = badges.find("RLevel");
    if (level != badges.end() && level->is_object()) {
        const HVRechargeLevel recharge = level->get<HVRechargeLevel>();
        m_levelLabel->setBackgroundColor(hv_colorWithHexString(recharge.background, 0.8));
        m_levelLabel->setText(recharge.name);
        m_levelLabel->setHidden(false);
    } else {
        m_levelLabel->setHidden(true);
    }

    // The answer has three states: true shows the tag, false leaves it off for good, and no value
    // yet draws the name without it and waits. Only the last one asks the check.
    const bool claimsManager = badges.contains("isManager") && HVAccountHelper::isAdminValue(badges["isManager"]);
    bool managerTag = false;
    if (claimsManager && m_badgeCheck) {
        const std::optional<bool> confirmed = m_badgeCheck->confirmedAdministrator(data.identifier);
        managerTag = confirmed.value_or(false);
        if (!confirmed)
            waitForBadgeCheck(data);
    }
    applyNameLine(managerTag, data);
}

// The confirmed role must equal the claimed one. A claim of 400 from a sender confirmed as 300
// shows no badge at all, not the administrator's.
void MessageCell::applyRoleBadge(const nlohmann::json& badges, const MessageCellData& data)
{
    int64_t claimed = 0;
    hvMapInteger(badges, "ownerRole", claimed);
    std::shared_ptr<const ui::Image> badge;
    if (claimed == kCellRoleAdministrator || claimed == kCellRoleOwner) {
        // The claim shows only once the IM SDK confirms the sender holds
        // that role in this group now.
        const std::optional<uint32_t> confirmed
            = m_badgeCheck ? m_badgeCheck->confirmedRole(data.identifier) : std::nullopt;
        if (confirmed && *confirmed == claimed)
            badge = hv_imagePathForResource(claimed == kCellRoleOwner ? "chat_super" : "chat_admin");
        if (m_badgeCheck && !confirmed)
            waitForBadgeCheck(data);
    }
    m_identityImageView->setImage(badge);
    m_identityImageView->setHidden(!badge);
}

// The callback is registered before check is called, so an answer given during that very call
// still reaches it.
void MessageCell::waitForBadgeCheck(const MessageCellData& data)
{
    if (!m_badgeCheck || data.identifier.empty())
        return;
    std::weak_ptr<MessageCell> weak = std::static_pointer_cast<MessageCell>(weak_from_this().lock());
    // The parameter is a plain reference that cannot be held weakly; m_messageData is the same
    // object, stored by fillWithData earlier.
    std::weak_ptr<MessageCellData> filled = m_messageData;
    m_badgeCheck->whenAnswered(data.identifier, [weak, filled] {
        auto cell = weak.lock();
        auto data = filled.lock();
        // A cell that shows another message by now has nothing to redo.
        if (cell && data && cell->m_messageData == data)
            cell->fillWithData(data);
    });
    m_badgeCheck->check(data.identifier);
}

// The tag stands on the avatar's side of the name: after it for outgoing rows, before it for
// incoming ones. The space is part of the text, so the measured width in layoutSubviews includes
// it.
void MessageCell::applyNameLine(bool managerTag, const MessageCellData& data)
{
    if (!managerTag) {
        m_nameLabel->setFont(data.nameFont);
        m_nameLabel->setTextColor(data.nameColor);
        m_nameLabel->setText(data.name);
        return;
    }
    const ui::TextAttachment tag { hv_imagePathForResource("chat_manager_tag"), ui::Rect(0, -3, 22, 15) };
    ui::AttributedString text;
    if (data.direction == vendors::im::MsgDirectionOutgoing) {
        text.append(data.name + " ", data.nameColor, data.nameFont);
        text.appendAttachment(tag);
    } else {
        text.appendAttachment(tag);
        text.append(" " + data.name, data.nameColor, data.nameFont);
    }
    m_nameLabel->setAttributedText(text);
}

// The spinner runs for MsgStatus_Sending_2, which is what cellStatusOf gives a message the SDK is
// sending; MsgStatus_Sending shows neither spinner nor mark.
void MessageCell::applyStatus(const MessageCellData& data)
{
    switch (data.status) {
    case vendors::im::MsgStatus_Fail:
        m_indicator->stopAnimating();
        m_retryView->setImage(imKitImage("msg_error"));
        m_readReceiptLabel->setHidden(true);
        break;
    case vendors::im::MsgStatus_Sending_2:
        m_indicator->startAnimating();
        m_retryView->setImage(nullptr);
        m_readReceiptLabel->setHidden(true);
        break;
    case vendors::im::MsgStatus_Succ:
        m_indicator->stopAnimating();
        m_retryView->setImage(nullptr);
        // The receipt is turned on only for an own, delivered message to a single user whose data
        // asks for it.
        if (data.direction == vendors::im::MsgDirectionOutgoing && data.showReadReceipt && data.innerMessage
            && !data.innerMessage->userID.empty())
            m_readReceiptLabel->setHidden(false);
        break;
    case vendors::im::MsgStatus_Sending:
        m_indicator->stopAnimating();
        m_retryView->setImage(nullptr);
        m_readReceiptLabel->setHidden(true);
        break;
    default:
        m_retryView->setImage(nullptr);
        break;
    }
    // The mark's spot takes taps only while it shows the mark: elsewhere it
    // is empty, and a tap there belongs to the list (which puts the keyboard
    // away), not to a re-send that cannot happen.
    m_retryView->setHidden(data.status != vendors::im::MsgStatus_Fail);
}

// Without data only the base layout runs. The name is measured before the direction is looked at,
// because both layouts push the container down by the name's height.
void MessageCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    if (!m_messageData)
        return;
    const MessageCellData& data = *m_messageData;
    if (data.showName) {
        const ui::Size fitted = m_nameLabel->sizeThatFits({ 1e6, 1e6 });
        // At least 20 high, so a name that fits in 15 still moves the body down by 20.
        m_nameLabel->setFrame(ui::Rect(0, 0, std::max(1.0, fitted.width), std::max(20.0, fitted.height)));
        m_nameLabel->setHidden(false);
    } else {
        // The zero height lets the body move up into the name's place; hiding the label alone
        // would leave the gap.
        m_nameLabel->setFrame(ui::Rect(0, 0, m_nameLabel->frame().width(), 0));
        m_nameLabel->setHidden(true);
    }
    if (data.direction == vendors::im::MsgDirectionIncoming)
        layoutIncoming(data);
    else
        layoutOutgoing(data);
}

namespace {

// Frames the avatar's decorations around an avatar frame: the role badge
// centred on its bottom edge, the month-card frame 1.6 times its size.
void placeAvatarDecorations(const ui::Rect& avatar, ui::View& identity, ui::View& box)
{
    // An avatar of 40 × 40 at (8, 3) gets its badge at (-12, 28), centred on the bottom edge at
    // 43, and a 64 × 64 frame at (-4, -9), so both reach beyond the avatar.
    identity.setFrame(ui::Rect(avatar.midX() - 40, avatar.maxY() - 15, 80, 30));
    const double width = avatar.width() * 1.6;
    const double height = avatar.height() * 1.6;
    box.setFrame(ui::Rect(avatar.midX() - width / 2, avatar.midY() - height / 2, width, height));
}

// The bound is far larger than a screen, so the view reports its natural size.
ui::Size fittedSizeOf(const ui::View& view)
{
    return view.sizeThatFits({ 1e6, 1e6 });
}

} // namespace

// Works outward from the left: avatar, container, name, then the marks. With an avatar ending at
// 48 and a left message inset of 5, the container starts at 53. Its top is the message inset plus
// the name's height.
void MessageCell::layoutIncoming(const MessageCellData& data)
{
    const vendors::im::MessageCellLayout& layout = data.cellLayout;
    const ui::Rect avatar(layout.avatarInsets.left, layout.avatarInsets.top, layout.avatarSize.width,
        layout.avatarSize.height);
    m_avatarView->setFrame(avatar);
    placeAvatarDecorations(avatar, *m_identityImageView, *m_avatarBoxView);
    const ui::Rect name = m_nameLabel->frame();
    const ui::Size content = data.contentSize();
    const ui::Rect container(avatar.maxX() + layout.messageInsets.left, layout.messageInsets.top + name.height(),
        content.width, content.height);
    m_container->setFrame(container);
    m_nameLabel->setFrame(ui::Rect(container.minX(), avatar.minY(), name.width(), name.height()));
    const ui::Size spinner = fittedSizeOf(*m_indicator);
    // Spinner and retry mark share one spot, 8 beyond the container; applyStatus stops the spinner
    // in the one status that shows the mark.
    const ui::Rect indicator(container.maxX() + 8, container.midY() - spinner.height / 2, spinner.width, spinner.height);
    m_indicator->setFrame(indicator);
    m_retryView->setFrame(indicator);
    // An incoming message has no receipt, whatever an earlier filling of this row left visible.
    m_readReceiptLabel->setHidden(true);
    const ui::Size level = fittedSizeOf(*m_levelLabel);
    const ui::Rect placedName = m_nameLabel->frame();
    m_levelLabel->setFrame(
        ui::Rect(placedName.maxX() + 4, placedName.midY() - level.height / 2, level.width, level.height));
}

// Mirrors layoutIncoming from the content view's right edge, so the base class must have laid out
// that view first. At a width of 375 with a right inset of 8 and a 40 wide avatar, the avatar
// starts at 327; a message inset of 5 and a 100 wide body put the container at 222.
void MessageCell::layoutOutgoing(const MessageCellData& data)
{
    const vendors::im::MessageCellLayout& layout = data.cellLayout;
    const double width = contentView()->bounds().width();
    const ui::Rect avatar(width - layout.avatarInsets.right - layout.avatarSize.width, layout.avatarInsets.top,
        layout.avatarSize.width, layout.avatarSize.height);
    m_avatarView->setFrame(avatar);
    placeAvatarDecorations(avatar, *m_identityImageView, *m_avatarBoxView);
    const ui::Rect name = m_nameLabel->frame();
    const ui::Size content = data.contentSize();
    const ui::Rect container(avatar.minX() - layout.messageInsets.right - content.width,
        layout.messageInsets.top + name.height(), content.width, content.height);
    m_container->setFrame(container);
    m_nameLabel->setFrame(ui::Rect(container.maxX() - name.width(), avatar.minY(), name.width(), name.height()));
    const ui::Size spinner = fittedSizeOf(*m_indicator);
    const ui::Rect indicator(container.minX() - 8 - spinner.width, container.midY() - spinner.height / 2,
        spinner.width, spinner.height);
    m_indicator->setFrame(indicator);
    m_retryView->setFrame(indicator);
    const ui::Size receipt = fittedSizeOf(*m_readReceiptLabel);
    // The receipt ends level with the bubble's inner bottom: a container ending at 60 with a
    // bottom inset of 10 puts a 14 high receipt at 36.
    m_readReceiptLabel->setFrame(ui::Rect(container.minX() - 8 - receipt.width,
        container.maxY() - layout.bubbleInsets.bottom - receipt.height, receipt.width, receipt.height));
    const ui::Size level = fittedSizeOf(*m_levelLabel);
    const ui::Rect placedName = m_nameLabel->frame();
    // The title label sits on the name's far side from the avatar, here to its left.
    m_levelLabel->setFrame(
        ui::Rect(placedName.minX() - 4 - level.width, placedName.midY() - level.height / 2, level.width, level.height));
}
