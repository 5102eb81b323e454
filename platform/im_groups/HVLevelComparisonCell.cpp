/*
 * Draws one player's half of a two-player record, choosing both the fields and the direction of
 * the layout from the type given at construction. setupUI creates the elements once, setModel
 * fills them and decides on the crown, and layoutSubviews measures the filled texts to place them.
 * Both cells of a comparison can be given the same record, since each picks its own side and uses
 * the other side's points just for the crown.
 */
#include "platform/im_groups/HVLevelComparisonCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"

#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <cstdlib>

namespace {

// Lengths here are design units that go through dp() where they are used; the alpha is a plain
// fraction.
constexpr double kLevelCellAvatarSide = 80;
constexpr double kLevelCellAvatarInset = 30;
constexpr double kLevelCellTextGap = 30;
constexpr double kLevelCellLineGap = 10;
constexpr double kLevelCellNameEdge = 10;
constexpr double kLevelCellCrownInset = 6;
constexpr double kLevelCellBadgeAlpha = 0.8;

// Title points as a number; an empty or broken text counts as 0.
double levelCellPoints(const std::string& text)
{
    // strtod stops at the first character that cannot belong to the number, so "120" gives 120,
    // "120x" also gives 120 and "" gives 0.
    return std::strtod(text.c_str(), nullptr);
}

} // namespace

HVLevelComparisonCell::HVLevelComparisonCell(const ui::Rect& frame, unsigned type)
    : ui::View(frame)
    , m_type(type)
{
    setupUI();
}

void HVLevelComparisonCell::setupUI()
{
    m_avatarImageView = std::make_shared<ui::ImageView>();
    m_avatarImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Half the side as radius, 40 of 80, makes the square picture a circle; clipping cuts off what
    // the aspect fill pushes outside.
    m_avatarImageView->setCornerRadius(dp(kLevelCellAvatarSide / 2));
    m_avatarImageView->setClipsToBounds(true);
    addSubview(m_avatarImageView);

    m_nameLabel = std::make_shared<ui::Label>();
    m_nameLabel->setFont(hv_mediumFontOfSize(13));
    m_nameLabel->setTextColor(hv_LightWhiteColor());
    addSubview(m_nameLabel);

    m_levelLabel = std::make_shared<ui::Label>();
    m_levelLabel->setFont(hv_regularFontOfSize(10));
    m_levelLabel->setTextColor(hv_LightWhiteColor());
    m_levelLabel->setCornerRadius(dp(3));
    m_levelLabel->setClipsToBounds(true);
    m_levelLabel->setEdgeInsets({ dp(2), dp(2), dp(2), dp(2) });
    addSubview(m_levelLabel);

    m_coinLabel = std::make_shared<ui::Label>();
    m_coinLabel->setFont(hv_mediumFontOfSize(12));
    m_coinLabel->setTextColor(hv_mediumWhiteColor());
    addSubview(m_coinLabel);

    m_crownImageView = std::make_shared<ui::ImageView>();
    // The crown has a separate picture for each side. If the resource is not found the view stays
    // without an image and is laid out with zero size.
    if (auto crown = hv_imagePathForResource(showsUser1() ? "level_winner_left" : "level_winner_right"))
        m_crownImageView->setImage(crown);
    // Mended: the crown waits for a record, so a pending or failed
    // comparison crowns nobody.
    m_crownImageView->setHidden(true);
    addSubview(m_crownImageView);

    // Alignment matters most for the name, whose frame spans the free width; the badge and the
    // points get frames as wide as their text.
    const ui::TextAlignment alignment = showsUser1() ? ui::TextAlignment::Left : ui::TextAlignment::Right;
    m_levelLabel->setTextAlignment(alignment);
    m_nameLabel->setTextAlignment(alignment);
    m_coinLabel->setTextAlignment(alignment);
}

void HVLevelComparisonCell::setModel(const HVLevelComparisonModel& model)
{
    m_model = model;
    const bool user1 = showsUser1();
    const std::string& avatar = user1 ? model.user1_avatar : model.user2_avatar;
    const std::string& nickname = user1 ? model.user1_nickname : model.user2_nickname;
    const std::string& level = user1 ? model.user1_level : model.user2_level;
    const std::string& background = user1 ? model.user1_background : model.user2_background;
    const std::string& coin = user1 ? model.user1_coin : model.user2_coin;
    const std::string& otherCoin = user1 ? model.user2_coin : model.user1_coin;

    ui::ImageLoader::shared().setImage(*m_avatarImageView, avatar, hv_imagePathForResource("chat_group_avatar_1"));
    // The badge colour from the record is used just with a title; without one, a fixed text and
    // colour stand in.
    if (!level.empty()) {
        m_levelLabel->setText(level);
        m_levelLabel->setBackgroundColor(hv_colorWithHexString(background, kLevelCellBadgeAlpha));
    } else {
        m_levelLabel->setText("暂无头衔");
        m_levelLabel->setBackgroundColor(hv_mediumWhiteColor());
    }
    m_nameLabel->setText(nickname);
    m_coinLabel->setText("积分：" + coin);
    // The comparison is strict, so equal points crown neither side. With "120" for user 1 and "80"
    // for user 2, the user 1 cell tests 120 > 80 and shows its crown, while the user 2 cell tests
    // 80 > 120 and hides it.
    m_crownImageView->setHidden(!(levelCellPoints(coin) > levelCellPoints(otherCoin)));
    // Frames depend on the measured texts, so new texts need a new layout.
    setNeedsLayout();
}

void HVLevelComparisonCell::layoutSubviews()
{
    const double width = bounds().width();
    const double height = bounds().height();
    const double side = dp(kLevelCellAvatarSide);
    const bool user1 = showsUser1();
    // In design units with a width of 600, user 1's avatar starts at 30 and user 2's at 600 - 30 -
    // 80 = 490.
    const double avatarX = user1 ? dp(kLevelCellAvatarInset) : width - dp(kLevelCellAvatarInset) - side;
    m_avatarImageView->setFrame({ avatarX, (height - side) / 2, side, side });

    // The texts stand beside the avatar, towards the cell's middle.
    const ui::Size badge = m_levelLabel->sizeThatFits({ 0, 0 });
    // The badge is centred and the other two texts hang on it. With a height of 140 and a badge 20
    // high, the badge starts at 60, the name ends at 50 and the points start at 90.
    const double badgeY = (height - badge.height) / 2;
    const double textEdge = user1 ? avatarX + side + dp(kLevelCellTextGap) : avatarX - dp(kLevelCellTextGap);
    // textEdge is the left end of the texts for user 1 and the right end for user 2, so the
    // mirrored side subtracts the text's width.
    const auto placed = [&](double textWidth) { return user1 ? textEdge : textEdge - textWidth; };
    m_levelLabel->setFrame({ placed(badge.width), badgeY, badge.width, badge.height });

    const double nameHeight = m_nameLabel->sizeThatFits({ 0, 0 }).height;
    // The name may run to 10 from the far edge. At a width of 600, user 1 has 600 - 10 - 140 = 450
    // and user 2 has 460 - 10 = 450, so both sides offer the same room.
    const double nameWidth = user1 ? width - dp(kLevelCellNameEdge) - textEdge : textEdge - dp(kLevelCellNameEdge);
    m_nameLabel->setFrame(
        { placed(nameWidth), badgeY - dp(kLevelCellLineGap) - nameHeight, std::max(0.0, nameWidth), nameHeight });

    const ui::Size coin = m_coinLabel->sizeThatFits({ 0, 0 });
    m_coinLabel->setFrame({ placed(coin.width), badgeY + badge.height + dp(kLevelCellLineGap), coin.width, coin.height });

    // The crown keeps its picture's own size and sits in the top corner on the avatar's side.
    const ui::Size crown = m_crownImageView->image() ? m_crownImageView->image()->size() : ui::Size {};
    const double crownX = user1 ? dp(kLevelCellCrownInset) : width - dp(kLevelCellCrownInset) - crown.width;
    m_crownImageView->setFrame({ crownX, dp(kLevelCellCrownInset), crown.width, crown.height });
}
