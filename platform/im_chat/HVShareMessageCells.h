#pragma once

#include "platform/im_chat/MessageCell.h"

#include <memory>
#include <string>

class HVGroupCreateCellData;
class HVGroupShareCellData;
class HVIMTradeShareCellData;
class HVMonmentVideoShareCellData;

// The cards of the platform's shared content and of the group-created marker,
// drawn inside the message cell's body container. Fonts are unscaled system
// fonts, sizes plain points. Taps go through the cell's delegate like any
// message's. Main thread.

// "群聊创建成功!" over "快去分享群聊，让更多人加入你的群吧！" on a dark card,
// with no avatar, name or retry mark; the texts never change.
class HVGroupCreateCell : public MessageCell {
public:
    explicit HVGroupCreateCell(std::string reuseIdentifier = {});
    void fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data) override;
    void layoutSubviews() override;

    const std::shared_ptr<HVGroupCreateCellData>& cellData() const { return m_cellData; }
    ui::Label& titleLabel() const { return *m_titleLabel; }
    ui::Label& subTitleLabel() const { return *m_subTitleLabel; }

private:
    void hideSenderViews();

    std::shared_ptr<HVGroupCreateCellData> m_cellData;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_subTitleLabel;
};

// A shared trade: title, game icon and name, the price "￥…" (the sign in a
// smaller font) and, when there is one, a separator and the description
// under the icon.
class HVIMTradeShareCell : public MessageCell {
public:
    explicit HVIMTradeShareCell(std::string reuseIdentifier = {});
    void fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data) override;
    void layoutSubviews() override;

    const std::shared_ptr<HVIMTradeShareCellData>& cellData() const { return m_cellData; }
    ui::Label& titleLabel() const { return *m_titleLabel; }
    ui::ImageView& gameIconImageView() const { return *m_gameIconImageView; }
    ui::Label& gameNameLabel() const { return *m_gameNameLabel; }
    ui::Label& priceLabel() const { return *m_priceLabel; }
    ui::View& line() const { return *m_line; }
    ui::Label& descLabel() const { return *m_descLabel; }

private:
    std::shared_ptr<HVIMTradeShareCellData> m_cellData;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::ImageView> m_gameIconImageView;
    std::shared_ptr<ui::Label> m_gameNameLabel;
    std::shared_ptr<ui::Label> m_priceLabel;
    std::shared_ptr<ui::View> m_line;
    std::shared_ptr<ui::Label> m_descLabel;
};

// A shared moment video: game icon and name, the text, the cover (90 high)
// with the play mark, and "by", the publisher's avatar and name.
class HVMonmentVideoShareCell : public MessageCell {
public:
    explicit HVMonmentVideoShareCell(std::string reuseIdentifier = {});
    void fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data) override;
    void layoutSubviews() override;

    const std::shared_ptr<HVMonmentVideoShareCellData>& cellData() const { return m_cellData; }
    ui::ImageView& gameIconImageView() const { return *m_gameIconImageView; }
    ui::Label& gameNameLabel() const { return *m_gameNameLabel; }
    ui::Label& contentLabel() const { return *m_contentLabel; }
    ui::ImageView& videoCoverImageView() const { return *m_videoCoverImageView; }
    ui::Label& publisherNameLabel() const { return *m_publisherNameLabel; }
    ui::ImageView& publisherAvatarImageView() const { return *m_publisherAvatarImageView; }
    ui::Label& byLabel() const { return *m_byLabel; }
    ui::ImageView& playImageView() const { return *m_playImageView; }

private:
    std::shared_ptr<HVMonmentVideoShareCellData> m_cellData;
    std::shared_ptr<ui::ImageView> m_gameIconImageView;
    std::shared_ptr<ui::Label> m_gameNameLabel;
    std::shared_ptr<ui::Label> m_contentLabel;
    std::shared_ptr<ui::ImageView> m_videoCoverImageView;
    std::shared_ptr<ui::Label> m_publisherNameLabel;
    std::shared_ptr<ui::ImageView> m_publisherAvatarImageView;
    std::shared_ptr<ui::Label> m_byLabel;
    std::shared_ptr<ui::ImageView> m_playImageView;
};

// A shared group: "群推荐", the member count after the members icon, the
// group's round avatar, its name and "群主：…".
class HVGroupShareCell : public MessageCell {
public:
    explicit HVGroupShareCell(std::string reuseIdentifier = {});
    void fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data) override;
    void layoutSubviews() override;

    const std::shared_ptr<HVGroupShareCellData>& cellData() const { return m_cellData; }
    ui::Label& tipsLabel() const { return *m_tipsLabel; }
    ui::Label& memberCountLabel() const { return *m_memberCountLabel; }
    ui::ImageView& shareGroupFaceImageView() const { return *m_shareGroupFaceImageView; }
    ui::Label& shareGroupNameLabel() const { return *m_shareGroupNameLabel; }
    ui::Label& shareGroupOwnerLabel() const { return *m_shareGroupOwnerLabel; }

private:
    void setupUI();

    std::shared_ptr<HVGroupShareCellData> m_cellData;
    std::shared_ptr<ui::Label> m_tipsLabel;
    std::shared_ptr<ui::Label> m_memberCountLabel;
    std::shared_ptr<ui::ImageView> m_shareGroupFaceImageView;
    std::shared_ptr<ui::Label> m_shareGroupNameLabel;
    std::shared_ptr<ui::Label> m_shareGroupOwnerLabel;
};
