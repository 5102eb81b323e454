#pragma once

#include "platform/im_groups/HVGroupApplyView.h"

#include "vendors/im/V2TIMGroupTypes.h"

#include "os/ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
class VisualEffectView;
}

class HVTextView;
class HVTouchDownButton;

// The group card: one chat group of this game, laid over the opener's page
// (not a page of the panel navigator). Given the group id, it loads the group
// from the IM SDK, checks whether the player is a member and draws a dimmed,
// blurred background with a centred card: avatar, name, member count,
// introduction, "取消" and one action button, "加群" (not a member), "进群"
// (a member) or "已申请" (disabled, after a join request). The action button
// acts on touch-down: behind the phone-binding gate, a member enters the
// chat, a group that needs approval opens the join request page, any other
// group is joined (taps wait while a join runs) and then entered. A group
// that does not load (no id, failed lookup, no single result, or a result
// that reports an error) leaves no card: the card removes itself rather
// than cover its host invisibly. Main thread; open it with showOverView.
class HVGroupEnterView : public ui::View, public HVGroupApplyViewDelegate {
public:
    static constexpr double kFadeSeconds = 0.33;
    // How long the card stays under a freshly opened chat page.
    static constexpr double kRemoveAfterChatSeconds = 0.5;

    explicit HVGroupEnterView(const ui::Rect& frame);

    // Makes a card with the host's bounds, adds it on top of the host, fades
    // it in on the host and loads the group.
    static std::shared_ptr<HVGroupEnterView> showOverView(ui::View& host, const std::string& groupId);

    const std::string& groupId() const { return m_groupId; }
    // Stores the id and loads the group; an empty id removes the card.
    void setGroupId(const std::string& groupId);
    const std::optional<vendors::im::V2TIMGroupInfo>& groupInfo() const { return m_groupInfo; }
    bool isJoined() const { return m_isJoined; }

    void loadGroupInfo();
    void checkGroupJoinStatus();
    void setUpUI();

    void okButtonEventWithSender();
    // Fades the card out, then removes it.
    void dismiss();
    // Opens the group's chat page over the host; the card goes 0.5 s later.
    void enterChatView();
    // Opens the join request page over the host; the card stays.
    void enterApplyView();

    void groupApplyViewDidSend(HVGroupApplyView& view) override;

    const std::shared_ptr<HVTouchDownButton>& okButton() const { return m_okButton; }
    const std::shared_ptr<ui::Button>& cancelButton() const { return m_cancelButton; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return m_nameLabel; }
    const std::shared_ptr<ui::Label>& memberCountLabel() const { return m_memberCountLabel; }
    const std::shared_ptr<HVTextView>& introductionView() const { return m_introductionView; }

    void layoutSubviews() override;

private:
    // Removes a card that has nothing to show.
    void giveUp();
    std::shared_ptr<ui::Label> makeTitleLabel(const char* icon, const char* text);

    std::string m_groupId;
    std::optional<vendors::im::V2TIMGroupInfo> m_groupInfo;
    bool m_isJoined = false;
    bool m_joining = false;
    std::shared_ptr<ui::VisualEffectView> m_effectView;
    std::shared_ptr<ui::View> m_cardView;
    std::shared_ptr<ui::ImageView> m_faceImageView;
    std::shared_ptr<ui::Label> m_nameLabel;
    std::shared_ptr<ui::Label> m_memberTitleLabel;
    std::shared_ptr<ui::Label> m_memberCountLabel;
    std::shared_ptr<ui::Label> m_introductionTitleLabel;
    std::shared_ptr<HVTextView> m_introductionView;
    std::shared_ptr<ui::Button> m_cancelButton;
    std::shared_ptr<HVTouchDownButton> m_okButton;
};
