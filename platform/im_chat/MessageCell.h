#pragma once

#include "vendors/im/kit/MessageCellData.h"

#include "os/ui/TableViewCell.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class ActivityIndicator;
class ImageView;
class Label;
class View;
} // namespace ui

class MessageCell;
class SenderBadgeCheck;

// What a message row's touches ask of the message list. Every operation
// takes the cell; the defaults do nothing. Main thread.
class MessageCellDelegate {
public:
    virtual ~MessageCellDelegate() = default;
    virtual void onLongPressMessage(MessageCell&) {}
    virtual void onRetryMessage(MessageCell&) {}
    virtual void onSelectMessage(MessageCell&) {}
    virtual void onSelectMessageAvatar(MessageCell&) {}
    virtual void onLongPressMessageAvatar(MessageCell&) {}
    virtual void onClickLevelLabel(MessageCell&) {}
};

// The base row of every message in the chat list: the sender's avatar, the
// name line, the body container that subclasses fill, the sending indicator,
// the retry mark, the read receipt, and the sender badges read from the
// message's cloud custom data (month-card frame, role badge, title label,
// manager tag). Subclasses call fillWithData and layoutSubviews first and
// then draw their body inside container().
//
// The role badge and the manager tag claim power, so they show only as far
// as the chat's SenderBadgeCheck confirms them; without a check, or while it
// asks, neither shows, and its answer fills the cell again. The VIP frame and
// the title claim none and show as sent. Main thread.
class MessageCell : public ui::TableViewCell {
public:
    // How long a press must last to count as a long press, in seconds.
    static constexpr double kLongPressSeconds = 0.5;

    explicit MessageCell(std::string reuseIdentifier = {});
    ~MessageCell() override;

    // Shows the data; every badge and the name are set anew, so nothing of
    // an earlier message stays.
    virtual void fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data);
    void layoutSubviews() override;
    // Puts the unread text into the read receipt and stops following the
    // avatar URL of the last filling.
    void prepareForReuse() override;

    const std::string& messageReuseIdentifier() const { return m_messageReuseIdentifier; }
    bool disableDefaultSelectAction() const { return m_disableDefaultSelectAction; }
    void setDisableDefaultSelectAction(bool disable) { m_disableDefaultSelectAction = disable; }
    ui::ImageView& avatarView() const { return *m_avatarView; }
    ui::ImageView& avatarBoxView() const { return *m_avatarBoxView; }
    ui::ImageView& identityImageView() const { return *m_identityImageView; }
    ui::Label& nameLabel() const { return *m_nameLabel; }
    ui::Label& levelLabel() const { return *m_levelLabel; }
    ui::View& container() const { return *m_container; }
    ui::ActivityIndicator& indicator() const { return *m_indicator; }
    ui::ImageView& retryView() const { return *m_retryView; }
    ui::Label& readReceiptLabel() const { return *m_readReceiptLabel; }
    const std::shared_ptr<vendors::im::MessageCellData>& messageData() const { return m_messageData; }
    // 0 plain bubble, 1 VIP bubble; set by every filling.
    int64_t bubbleStyle() const { return m_bubbleStyle; }
    void setBubbleStyle(int64_t style) { m_bubbleStyle = style; }

    void setDelegate(std::weak_ptr<MessageCellDelegate> delegate) { m_delegate = std::move(delegate); }
    // The chat's confirmation of power badges; null shows none of them.
    void setBadgeCheck(std::shared_ptr<SenderBadgeCheck> check) { m_badgeCheck = std::move(check); }

private:
    void buildSubviews();
    void followAvatarUrl(const std::shared_ptr<vendors::im::MessageCellData>& data);
    void stopFollowingAvatarUrl();
    void applyAvatarShape(const vendors::im::MessageCellData& data);
    // The four badge keys of the cloud custom data (an object or not).
    void applyBadges(const nlohmann::json& badges, const vendors::im::MessageCellData& data);
    void applyRoleBadge(const nlohmann::json& badges, const vendors::im::MessageCellData& data);
    void applyNameLine(bool managerTag, const vendors::im::MessageCellData& data);
    void hideBadges(const vendors::im::MessageCellData& data);
    // Asks the badge check about the sender and fills again on its answer.
    void waitForBadgeCheck(const vendors::im::MessageCellData& data);
    void applyStatus(const vendors::im::MessageCellData& data);
    void layoutIncoming(const vendors::im::MessageCellData& data);
    void layoutOutgoing(const vendors::im::MessageCellData& data);
    void tellDelegate(void (MessageCellDelegate::*operation)(MessageCell&));

    std::string m_messageReuseIdentifier;
    bool m_disableDefaultSelectAction = false;
    std::shared_ptr<ui::ImageView> m_avatarView;
    std::shared_ptr<ui::ImageView> m_avatarBoxView;
    std::shared_ptr<ui::ImageView> m_identityImageView;
    std::shared_ptr<ui::Label> m_nameLabel;
    std::shared_ptr<ui::Label> m_levelLabel;
    std::shared_ptr<ui::View> m_container;
    std::shared_ptr<ui::ActivityIndicator> m_indicator;
    std::shared_ptr<ui::ImageView> m_retryView;
    std::shared_ptr<ui::Label> m_readReceiptLabel;
    std::shared_ptr<vendors::im::MessageCellData> m_messageData;
    std::weak_ptr<MessageCellDelegate> m_delegate;
    std::shared_ptr<SenderBadgeCheck> m_badgeCheck;
    int64_t m_bubbleStyle = 0;
    // The avatar URL observation of the current filling (0: none).
    std::weak_ptr<vendors::im::MessageCellData> m_observedData;
    uint64_t m_avatarObserverId = 0;
};
