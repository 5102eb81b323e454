/*
 * Shows a group's card in stages, each started by the one before: the id is stored, the group is
 * fetched from the IM SDK, membership is looked up, and only then are the views built. Until that
 * last stage the card is an empty view and layout has nothing to place. The action button later
 * reads the stored group and the membership flag to choose between the chat, a join request and a
 * direct join. Both pages open in the card's host, beside the card rather than inside it. The
 * callbacks take shared or weak pointers to the card, so a shared_ptr must own it before an id is
 * set.
 */
#include "platform/im_groups/HVGroupEnterView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVTextView.h"
#include "platform/im_groups/HVGameChatView.h"
#include "platform/im_groups/HVGroupHelper.h"
#include "platform/im_groups/HVLevelPageParts.h"
#include "platform/core/HVTouchDownButton.h"

#include "vendors/im/V2TIMManager.h"
#include "vendors/im/kit/ConversationCellData.h"
#include "vendors/im/kit/ImKitToast.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/Image.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/Transition.h"
#include "os/ui/VisualEffectView.h"

#include <chrono>

namespace {

constexpr double kGroupCardInset = 40;
constexpr double kGroupCardHeightShare = 0.7;
constexpr double kGroupCardAvatarSide = 50;
constexpr double kGroupCardContentInset = 30;
constexpr double kGroupCardButtonHeight = 30;
constexpr double kGroupCardButtonBottom = 15;
constexpr const char* kGroupCardNoIntroduction = "群主很懒什么也没有留下～";

ui::Transition groupCardFadeIn(double seconds)
{
    return { ui::TransitionType::Fade, ui::TransitionEdge::FromRight, seconds };
}

} // namespace

HVGroupEnterView::HVGroupEnterView(const ui::Rect& frame)
    : ui::View(frame)
{
}

std::shared_ptr<HVGroupEnterView> HVGroupEnterView::showOverView(ui::View& host, const std::string& groupId)
{
    auto card = std::make_shared<HVGroupEnterView>(host.bounds());
    host.addSubview(card);
    host.bringSubviewToFront(card.get());
    ui::beginTransition(host, groupCardFadeIn(kFadeSeconds));
    // Comes last because an empty id makes the card remove itself at once, which needs it to be in
    // the host already. The caller then still gets a card, but a detached one.
    card->setGroupId(groupId);
    return card;
}

void HVGroupEnterView::setGroupId(const std::string& groupId)
{
    m_groupId = groupId;
    if (m_groupId.empty()) {
        giveUp();
        return;
    }
    loadGroupInfo();
}

void HVGroupEnterView::giveUp()
{
    removeFromSuperview();
}

void HVGroupEnterView::loadGroupInfo()
{
    // Held weakly so that a pending lookup does not keep a closed card alive; a late answer then
    // finds nothing to update.
    std::weak_ptr<ui::View> weakCard = weak_from_this();
    vendors::im::V2TIMManager::sharedInstance().getGroupsInfo({ m_groupId },
        [weakCard](const std::vector<vendors::im::V2TIMGroupInfoResult>& results) {
            auto card = std::static_pointer_cast<HVGroupEnterView>(weakCard.lock());
            if (!card)
                return;
            // A result that reports an error carries no group to show.
            if (results.size() != 1 || results.front().resultCode != 0) {
                // The locked pointer keeps the card alive through its own removal, even when the
                // host held the last other reference.
                card->giveUp();
                return;
            }
            // Stored before the membership lookup, because that lookup's answer and setUpUI both
            // read the group from here.
            card->m_groupInfo = results.front().info;
            card->checkGroupJoinStatus();
        },
        [weakCard](int code, const std::string& desc) {
            // The toast is shown even when the card is already gone; only the removal depends on
            // it.
            vendors::im::ImKitToast::makeToastError(code, desc);
            if (auto card = std::static_pointer_cast<HVGroupEnterView>(weakCard.lock()))
                card->giveUp();
        });
}

// Finds out membership by searching the player's whole list of joined groups for this group's id.
// Either outcome ends in setUpUI, so a failed lookup still gives a usable card.
void HVGroupEnterView::checkGroupJoinStatus()
{
    std::weak_ptr<ui::View> weakCard = weak_from_this();
    auto card = std::static_pointer_cast<HVGroupEnterView>(shared_from_this());
    vendors::im::V2TIMManager::sharedInstance().getJoinedGroupList(
        [weakCard](const std::vector<vendors::im::V2TIMGroupInfo>& groups) {
            auto shown = std::static_pointer_cast<HVGroupEnterView>(weakCard.lock());
            if (!shown || !shown->m_groupInfo)
                return;
            // No match leaves m_isJoined as it was, false on a new card, and the button then
            // offers to join.
            for (const auto& group : groups) {
                if (group.groupID == shown->m_groupInfo->groupID) {
                    shown->m_isJoined = true;
                    break;
                }
            }
            shown->setUpUI();
        },
        [card](int code, const std::string& desc) {
            vendors::im::ImKitToast::makeToastError(code, desc);
            // With the list unavailable the flag stays unchanged, so a member may see "加群" on a
            // new card instead of "进群".
            card->setUpUI();
        });
}

// Builds an icon and its caption as one attributed string, so the two are measured and placed as a
// single label. An icon that is not found is left out and the text stands alone. The label goes
// straight into m_cardView, which must exist by then.
std::shared_ptr<ui::Label> HVGroupEnterView::makeTitleLabel(const char* icon, const char* text)
{
    ui::AttributedString title;
    if (auto image = hv_imagePathForResource(icon))
        title.appendAttachment({ image, ui::Rect(0, -2, 12, 12) });
    title.append(text, hv_mediumWhiteColor(), hv_regularFontOfSize(12));
    auto label = std::make_shared<ui::Label>();
    label->setAttributedText(title);
    m_cardView->addSubview(label);
    return label;
}

void HVGroupEnterView::setUpUI()
{
    // The blur view doubles as the "already built" mark: a second call must not stack another set
    // of views. Without a loaded group there is nothing to fill them with.
    if (m_effectView || !m_groupInfo)
        return;
    m_effectView = std::make_shared<ui::VisualEffectView>(ui::BlurEffectStyle::Dark, bounds());
    m_effectView->setAlpha(0.8);
    addSubview(m_effectView);

    m_cardView = std::make_shared<ui::View>();
    m_cardView->setBackgroundColor(hv_themeDarkBgColor());
    m_cardView->setCornerRadius(dp(10));
    addSubview(m_cardView);

    m_faceImageView = std::make_shared<ui::ImageView>();
    m_faceImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Half the side as radius turns the square into a circle, 25 for a side of 50; clipping is
    // needed for the picture itself to follow that shape.
    m_faceImageView->setCornerRadius(dp(kGroupCardAvatarSide) / 2);
    m_faceImageView->setClipsToBounds(true);
    if (m_groupInfo->faceURL && !m_groupInfo->faceURL->empty())
        ui::ImageLoader::shared().setImage(*m_faceImageView, *m_groupInfo->faceURL);
    // Added to this view and not to m_cardView, because it straddles the card's top edge; added
    // after the card so that it is drawn over it.
    addSubview(m_faceImageView);

    m_nameLabel = std::make_shared<ui::Label>();
    m_nameLabel->setTextColor(hv_LightWhiteColor());
    m_nameLabel->setFont(hv_regularFontOfSize(14));
    m_nameLabel->setText(m_groupInfo->groupName.value_or(""));
    m_cardView->addSubview(m_nameLabel);

    m_memberTitleLabel = makeTitleLabel("chat_group_members", "  群人数");
    m_memberCountLabel = std::make_shared<ui::Label>();
    m_memberCountLabel->setTextColor(hv_LightWhiteColor());
    m_memberCountLabel->setFont(hv_regularFontOfSize(12));
    m_memberCountLabel->setText(std::to_string(m_groupInfo->memberCount));
    m_cardView->addSubview(m_memberCountLabel);
    m_introductionTitleLabel = makeTitleLabel("chat_group_instroduct", "  群简介");

    m_introductionView = std::make_shared<HVTextView>();
    m_introductionView->setEditable(false);
    m_introductionView->setFont(hv_regularFontOfSize(12));
    m_introductionView->setTextColor(hv_mediumWhiteColor());
    m_introductionView->setBackgroundColor(ui::Color { 1, 1, 1, 0.2 });
    m_introductionView->setCornerRadius(8);
    m_introductionView->setClipsToBounds(true);
    // A missing introduction and an empty one are treated alike: both show the placeholder
    // sentence.
    const std::string introduction = m_groupInfo->introduction.value_or("");
    m_introductionView->setText(introduction.empty() ? kGroupCardNoIntroduction : introduction);
    m_cardView->addSubview(m_introductionView);

    m_cancelButton = std::make_shared<ui::Button>();
    m_cancelButton->setTitle("取消");
    m_cancelButton->setTitleColor(hv_mediumDarkBgColor());
    m_cancelButton->setTitleFont(hv_regularFontOfSize(14));
    m_cancelButton->setBackgroundImage(*ui::Image::imageWithColor(hv_mediumWhiteColor(), { 1, 1 }));
    m_cancelButton->setCornerRadius(dp(15));
    m_cancelButton->setClipsToBounds(true);
    // Captures the plain this on purpose of ownership: a shared pointer held by the card's own
    // button would form a cycle, and neither would be released.
    m_cancelButton->addTouchUpInsideAction([this](ui::Button&) { dismiss(); });
    m_cardView->addSubview(m_cancelButton);

    m_okButton = std::make_shared<HVTouchDownButton>([this] { okButtonEventWithSender(); });
    // The three titles belong to control states, so later code changes the caption by setting
    // selected or enabled, never by setting text.
    m_okButton->setTitle("加群", ui::ControlState::Normal);
    m_okButton->setTitle("进群", ui::ControlState::Selected);
    m_okButton->setTitle("已申请", ui::ControlState::Disabled);
    // One-pixel images stand in for a background colour because a background image can differ by
    // control state: theme colour when normal, pale when disabled.
    m_okButton->setBackgroundImage(*ui::Image::imageWithColor(hv_themeColor(), { 1, 1 }), ui::ControlState::Normal);
    m_okButton->setBackgroundImage(
        *ui::Image::imageWithColor(hv_mediumWhiteColor(), { 1, 1 }), ui::ControlState::Disabled);
    m_okButton->setTitleColor(hv_LightWhiteColor());
    m_okButton->setTitleFont(hv_regularFontOfSize(14));
    m_okButton->setCornerRadius(dp(15));
    m_okButton->setClipsToBounds(true);
    // Membership is read once, here, so m_isJoined has to be settled before the views are built.
    m_okButton->setSelected(m_isJoined);
    m_cardView->addSubview(m_okButton);
    // The views above were created without frames; this asks for the layout pass that places them.
    setNeedsLayout();
}

void HVGroupEnterView::layoutSubviews()
{
    ui::View::layoutSubviews();
    // Layout can run while the group is still loading, when none of the views exist. They are all
    // made in one go, so testing the card view covers the rest.
    if (!m_cardView)
        return;
    m_effectView->setFrame(bounds());
    // Taking dp as 1 and bounds of 800 by 400, the card is 720 wide and 280 high, with its top at
    // 60, which centres it.
    const double cardWidth = bounds().width() - 2 * dp(kGroupCardInset);
    const double cardHeight = bounds().height() * kGroupCardHeightShare;
    m_cardView->setFrame({ dp(kGroupCardInset), (bounds().height() - cardHeight) / 2, cardWidth, cardHeight });
    const ui::Rect card = m_cardView->frame();
    const double side = dp(kGroupCardAvatarSide);
    // Centred on the card's top edge, in this view's coordinates: with the card's top at 60 and a
    // side of 50, it spans 35 to 85.
    m_faceImageView->setFrame({ card.midX() - side / 2, card.minY() - side / 2, side, side });

    // The rest lies in the card's own coordinates.
    const double inset = dp(kGroupCardContentInset);
    const ui::Size name = m_nameLabel->sizeThatFits({ 0, 0 });
    // The avatar's lower half covers the first side / 2 of the card, so the name starts below
    // that: 25 + 10 = 35 with dp as 1.
    m_nameLabel->setFrame({ (cardWidth - name.width) / 2, side / 2 + dp(10), name.width, name.height });
    const ui::Size members = m_memberTitleLabel->sizeThatFits({ 0, 0 });
    m_memberTitleLabel->setFrame({ inset, m_nameLabel->frame().maxY() + dp(20), members.width, members.height });
    const ui::Size count = m_memberCountLabel->sizeThatFits({ 0, 0 });
    // Placed from the right edge by its own width, so a longer number grows to the left and keeps
    // the right inset.
    m_memberCountLabel->setFrame({ cardWidth - inset - count.width,
        m_memberTitleLabel->frame().midY() + dp(4) - count.height / 2, count.width, count.height });
    const ui::Size intro = m_introductionTitleLabel->sizeThatFits({ 0, 0 });
    m_introductionTitleLabel->setFrame(
        { inset, m_memberTitleLabel->frame().maxY() + dp(10), intro.width, intro.height });
    const double introTop = m_introductionTitleLabel->frame().maxY() + dp(10);
    // The text view takes the height left between its title and the buttons. In a card 280 high it
    // ends at 220, 15 above the buttons at 235. In a very low card the difference turns negative,
    // and the clamp gives a height of 0.
    m_introductionView->setFrame({ inset, introTop, cardWidth - 2 * inset,
        std::max(0.0, cardHeight - dp(60) - introTop) });
    const double buttonTop = cardHeight - dp(kGroupCardButtonBottom) - dp(kGroupCardButtonHeight);
    // The two buttons share the row with a gap of 20 in the middle. For a width of 720 and an
    // inset of 30 each is 320 wide, the left one from 30 to 350 and the right one from 370 to 690.
    m_cancelButton->setFrame({ inset, buttonTop, cardWidth / 2 - dp(10) - inset, dp(kGroupCardButtonHeight) });
    m_okButton->setFrame({ cardWidth / 2 + dp(10), buttonTop, cardWidth / 2 - dp(10) - inset, dp(kGroupCardButtonHeight) });
}

// Decides by the first rule that fits: a member goes to the chat, a group needing approval to the
// request page, and whatever is left is joined directly. Taps are ignored while a join is running.
void HVGroupEnterView::okButtonEventWithSender()
{
    if (!m_groupInfo || m_joining)
        return;
    // This gate must come before m_joining is set. joinGroup repeats the phone check and returns
    // without calling its completion when that fails, which would leave the flag set.
    if (!HVGroupHelper::checkBindPhone(HVGroupHelper::kJoinPhoneMessage))
        return;
    if (m_isJoined) {
        enterChatView();
        return;
    }
    if (m_groupInfo->groupAddOpt == vendors::im::V2TIM_GROUP_ADD_AUTH) {
        enterApplyView();
        return;
    }
    m_joining = true;
    // A strong reference, so the card outlives a dismissal until the join has answered.
    auto card = std::static_pointer_cast<HVGroupEnterView>(shared_from_this());
    HVGroupHelper::joinGroup(m_groupId, [card](bool joined) {
        // Cleared on failure as well, so the player can tap again; joinGroup's failure paths have
        // shown their own message.
        card->m_joining = false;
        if (joined)
            card->enterChatView();
    });
}

void HVGroupEnterView::enterChatView()
{
    ui::View* host = superview();
    // The card may have been dismissed while a join was running; it then has no host, and no chat
    // is opened.
    if (!host)
        return;
    auto chat = HVGameChatView::create(host->bounds());
    auto conversation = std::make_shared<vendors::im::ConversationCellData>();
    // The conversation id is the group id behind "group_", so group "42" gives "group_42"; the
    // bare id goes in groupID.
    conversation->conversationID = "group_" + m_groupId;
    conversation->groupID = m_groupId;
    chat->setConversationData(conversation);
    host->addSubview(chat);
    ui::beginTransition(*this, groupCardFadeIn(kFadeSeconds));
    auto card = std::static_pointer_cast<HVGroupEnterView>(shared_from_this());
    // The card stays in place under the chat while the chat appears. The block owns the card, so
    // it is valid when the delay ends.
    hv_dispatchAfterSeconds(kRemoveAfterChatSeconds, [card] { card->removeFromSuperview(); });
}

void HVGroupEnterView::enterApplyView()
{
    ui::View* host = superview();
    if (!host)
        return;
    auto apply = std::make_shared<HVGroupApplyView>(host->bounds());
    // The card is the page's delegate, which is how it learns that a request was sent and can
    // change its button.
    apply->setDelegate(std::static_pointer_cast<HVGroupEnterView>(shared_from_this()));
    apply->setGroupId(m_groupId);
    host->addSubview(apply);
    ui::beginTransition(*this, groupCardFadeIn(kFadeSeconds));
}

void HVGroupEnterView::groupApplyViewDidSend(HVGroupApplyView&)
{
    // Disabling switches the button to its "已申请" title and pale background, and stops further
    // requests from this card.
    if (m_okButton)
        m_okButton->setEnabled(false);
}

void HVGroupEnterView::dismiss()
{
    hv_fadeOutLevelPage(*this, kFadeSeconds);
}
