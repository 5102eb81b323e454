#pragma once

#include "vendors/im/V2TIMGroupTypes.h"

#include "os/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
}

// A row of the group member list: the round avatar, the role badge ("群主"
// red, "管理员" blue, none for a plain member), the name (the name card when
// the member has one, empty or not; else the nickname; else the user id)
// and "加群时间：" with the join date, the year left out within the current
// year. Main thread.
class HVGroupMemberCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVGroupMemberCell";

    HVGroupMemberCell();

    void fillCellWithData(const vendors::im::V2TIMGroupMemberFullInfo& member);

    // The texts a member's row shows.
    static std::string nameOf(const vendors::im::V2TIMGroupMemberFullInfo& member);
    static std::string joinTimeText(int64_t joinTime);

    const std::shared_ptr<ui::Label>& roleLabel() const { return m_roleLabel; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return m_nameLabel; }
    const std::shared_ptr<ui::Label>& jonTimeLabel() const { return m_jonTimeLabel; }

    void layoutSubviews() override;

private:
    void setUpUI();

    std::shared_ptr<ui::ImageView> m_avatarImageView;
    std::shared_ptr<ui::Label> m_roleLabel;
    std::shared_ptr<ui::Label> m_nameLabel;
    std::shared_ptr<ui::Label> m_jonTimeLabel;
};

// The member list's section header: a reusable view with a label in the
// theme colour.
class HVGroupSectionHeaderView : public ui::ReusableView {
public:
    static constexpr const char* kReuseIdentifier = "header";

    HVGroupSectionHeaderView();
    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_textLabel;
};
