/*
 * Draws one group member as a table row, and the label header above a section. The constructor
 * builds the subviews once; fillCellWithData then sets texts and badge for a member and asks for
 * layout, since the name's position depends on whether the badge shows. nameOf and joinTimeText
 * are static and touch no cell state, so the texts can be worked out without a row.
 */
#include "platform/im_groups/HVGroupMemberCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVDate.h"
#include "platform/core/HVFont.h"

#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <algorithm>

namespace {

constexpr double kMemberRowAvatarSide = 40;
constexpr double kMemberRowAvatarLeft = 20;
constexpr double kMemberRowGap = 10;
constexpr double kMemberRowNameHeight = 16;
constexpr double kMemberRowHeaderMargin = 15;

} // namespace

HVGroupMemberCell::HVGroupMemberCell()
{
    setUpUI();
}

void HVGroupMemberCell::setUpUI()
{
    setBackgroundColor(ui::Color::clearColor());
    m_avatarImageView = std::make_shared<ui::ImageView>();
    m_avatarImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Half of the side, 40 / 2 = 20, turns the square into a circle; clipping makes the image
    // follow it.
    m_avatarImageView->setCornerRadius(kMemberRowAvatarSide / 2);
    m_avatarImageView->setClipsToBounds(true);
    m_roleLabel = std::make_shared<ui::Label>();
    m_roleLabel->setFont(hv_regularFontOfSize(10));
    m_roleLabel->setEdgeInsets({ 2, 2, 2, 2 });
    m_roleLabel->setCornerRadius(2);
    m_roleLabel->setClipsToBounds(true);
    m_nameLabel = std::make_shared<ui::Label>();
    m_nameLabel->setFont(hv_regularFontOfSize(13));
    m_nameLabel->setTextColor(hv_LightWhiteColor());
    m_jonTimeLabel = std::make_shared<ui::Label>();
    m_jonTimeLabel->setFont(hv_regularFontOfSize(11));
    m_jonTimeLabel->setTextColor(hv_mediumWhiteColor());
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_avatarImageView, m_roleLabel,
             m_nameLabel, m_jonTimeLabel })
        contentView()->addSubview(view);
}

std::string HVGroupMemberCell::nameOf(const vendors::im::V2TIMGroupMemberFullInfo& member)
{
    // A name card the member has, even an empty one, is the name.
    if (member.hasNameCard)
        return member.nameCard;
    if (!member.nickName.empty())
        return member.nickName;
    return member.userID;
}

// A date in the current year gives a text such as 加群时间：03-05 14:20, one in another year
// 加群时间：2021-03-05 14:20.
std::string HVGroupMemberCell::joinTimeText(int64_t joinTime)
{
    const HVDate date = hv_dateWithTimeInterval(static_cast<double>(joinTime));
    return "加群时间：" + hv_timeStringWithFormatter(date, hv_isThisyear(date) ? "MM-dd HH:mm" : "yyyy-MM-dd HH:mm");
}

void HVGroupMemberCell::fillCellWithData(const vendors::im::V2TIMGroupMemberFullInfo& member)
{
    ui::ImageLoader::shared().setImage(*m_avatarImageView, member.faceURL);
    if (member.role == vendors::im::V2TIM_GROUP_MEMBER_ROLE_SUPER || member.role == vendors::im::V2TIM_GROUP_MEMBER_ROLE_ADMIN) {
        const bool owner = member.role == vendors::im::V2TIM_GROUP_MEMBER_ROLE_SUPER;
        const ui::Color color = owner ? ui::Color::systemRedColor() : ui::Color::systemBlueColor();
        m_roleLabel->setHidden(false);
        m_roleLabel->setText(owner ? "群主" : "管理员");
        m_roleLabel->setTextColor(color);
        // The text colour at 0.2 opacity backs the badge, so both follow the one choice made
        // above.
        m_roleLabel->setBackgroundColor(ui::Color { color.red, color.green, color.blue, 0.2 });
    } else {
        // Rows are reused, so a badge left by an owner or administrator must be hidden again for a
        // plain member.
        m_roleLabel->setHidden(true);
        m_roleLabel->setText("");
    }
    m_nameLabel->setText(nameOf(member));
    m_jonTimeLabel->setText(joinTimeText(member.joinTime));
    setNeedsLayout();
}

void HVGroupMemberCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Size size = contentView()->bounds().size;
    m_avatarImageView->setFrame({ kMemberRowAvatarLeft, (size.height - kMemberRowAvatarSide) / 2, kMemberRowAvatarSide, kMemberRowAvatarSide });
    const double left = m_avatarImageView->frame().maxX() + kMemberRowGap;
    // In a row 60 high the avatar spans 10 to 50, the name starts at 16 and the join time at 60 /
    // 2 + 6 = 36.
    const double top = m_avatarImageView->frame().minY() + 6;
    const ui::Size role = m_roleLabel->sizeThatFits({ 0, 0 });
    m_roleLabel->setFrame({ left, top, role.width, role.height });
    // Text starts at 20 + 40 + 10 = 70; a shown badge 30 wide ends at 100 and moves the name to
    // 105, while a hidden one leaves it at 70.
    const double nameLeft = m_roleLabel->isHidden() ? left : m_roleLabel->frame().maxX() + 5;
    // Clamped at zero, so a row narrower than the offsets gives an empty frame and not a negative
    // width.
    m_nameLabel->setFrame({ nameLeft, top, std::max(0.0, size.width - nameLeft - kMemberRowGap), kMemberRowNameHeight });
    m_jonTimeLabel->setFrame({ left, size.height / 2 + 6, std::max(0.0, size.width - left - kMemberRowGap), 14 });
}

HVGroupSectionHeaderView::HVGroupSectionHeaderView()
{
    m_textLabel = std::make_shared<ui::Label>();
    m_textLabel->setFont(hv_mediumFontOfSize(14));
    m_textLabel->setTextColor(hv_themeColor());
    addSubview(m_textLabel);
}

void HVGroupSectionHeaderView::layoutSubviews()
{
    ui::ReusableView::layoutSubviews();
    m_textLabel->setFrame(bounds().insetBy({ 0, kMemberRowHeaderMargin, 0, kMemberRowHeaderMargin }));
}
