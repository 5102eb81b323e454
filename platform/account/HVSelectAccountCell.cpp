/*
 * Builds one row of the alt-account list and keeps it in step with its account record. The
 * constructor makes the views once, setModel fills them from a record and compares it with the
 * logged-in user's default to choose the mark, and layoutSubviews places them from the measured
 * text heights. A touch on the mark goes through markButtonEvent to the block set by the owner, so
 * the cell itself sends no request. The two free functions make the row's texts.
 */
#include "platform/account/HVSelectAccountCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVString.h"
#include "platform/core/HVViewLayers.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

namespace {

const ui::Color kAltAccountPink = ui::Color::rgba(1, 45 / 255.0, 85 / 255.0);

} // namespace

ui::AttributedString hv_altAccountDetailText(const std::string& showName)
{
    // The prefix alone has no trailing space; the longer form below ends in one to part it from
    // the name.
    if (showName.empty())
        return ui::AttributedString("子账号：", kAltAccountPink, hv_regularFontOfSize(12));
    ui::AttributedString text("子账号： ", kAltAccountPink, hv_regularFontOfSize(12));
    text.append(showName, hv_mediumWhiteColor(), hv_regularFontOfSize(14));
    return text;
}

std::string hv_altAccountNameText(const std::string& nickname)
{
    return nickname;
}

HVSelectAccountCell::HVSelectAccountCell()
{
    m_bgView = std::make_shared<ui::View>();
    m_bgView->setBackgroundColor(hv_mediumDarkBgColor());
    m_markButton = std::make_shared<ui::Button>();
    // The bare this is enough here: the button belongs to the cell, and a shared pointer to the
    // cell would make a cycle.
    m_markButton->addTouchUpInsideAction([this](ui::Button&) { markButtonEvent(); });
    m_arrowImageView = std::make_shared<ui::ImageView>();
    // Template mode drops the picture's own colours, so the tint set below decides how the arrow
    // looks.
    if (auto arrow = hv_imagePathForResource("cell_arrow_right"))
        m_arrowImageView->setImage(arrow->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
    m_arrowImageView->setTintColor(hv_mediumWhiteColor());
    m_textLabel = std::make_shared<ui::Label>();
    m_textLabel->setFont(hv_regularFontOfSize(14));
    m_textLabel->setTextColor(hv_LightWhiteColor());
    m_detailTextLabel = std::make_shared<ui::Label>();
    // The mark goes into the content view after the block, not into the block: it overlaps the
    // block's corner and has to lie above it.
    contentView()->addSubview(m_bgView);
    contentView()->addSubview(m_markButton);
    m_bgView->addSubview(m_arrowImageView);
    m_bgView->addSubview(m_textLabel);
    m_bgView->addSubview(m_detailTextLabel);
}

// Fills the row. A null model is stored, but the texts and the mark stay as the last record left
// them.
void HVSelectAccountCell::setModel(std::shared_ptr<HVGameAccountModel> model)
{
    m_model = std::move(model);
    if (!m_model)
        return;
    m_textLabel->setText(hv_altAccountNameText(m_model->nickname));
    m_markButton->setAccessibilityIdentifier("hv_mark_" + m_model->username);
    m_detailTextLabel->setAttributedText(hv_altAccountDetailText(m_model->show_username));
    const auto& user = HVGlobal::global().userInfo();
    // Each step guards the next: no user, no default account or an empty default name all give
    // false, so a record with an empty username is never marked.
    const bool isDefault = user && user->altaccount && !hv_isEmptyString(user->altaccount->username)
        && user->altaccount->username == m_model->username;
    if (isDefault) {
        if (auto image = hv_imagePathForResource("select"))
            m_markButton->setImage(*image, ui::ControlState::Selected);
    } else if (auto image = hv_imagePathForResource("unselect")) {
        m_markButton->setImage(*image, ui::ControlState::Normal);
    }
    // The image was stored for one state only; this flag makes the button show that state, also on
    // a reused cell that had the other one.
    m_markButton->setSelected(isDefault);
    // The label frames depend on the new texts' heights.
    setNeedsLayout();
}

void HVSelectAccountCell::markButtonEvent()
{
    if (m_selectedBlock)
        m_selectedBlock();
}

void HVSelectAccountCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const ui::Size content = contentView()->bounds().size;
    m_bgView->setFrame(ui::Rect(dp(20), dp(10), content.width - dp(40), content.height - dp(10)));
    hv_addRoundedCorners(*m_bgView, ui::kRectCornerAll, ui::Size(dp(10), dp(10)));
    // Centres the mark on the block's corner: the block starts at (20, 10), so a 20-wide mark
    // starts at (10, 0), in dp units.
    m_markButton->setFrame(ui::Rect(m_bgView->frame().minX() - dp(10), m_bgView->frame().minY() - dp(10), dp(20), dp(20)));
    const ui::Size block = m_bgView->bounds().size;
    m_arrowImageView->setFrame(ui::Rect(block.width - dp(26) - dp(16), block.height / 2 - dp(13), dp(26), dp(26)));
    // The 42 is the left margin 16, the arrow's right margin 16 and a gap of 10 between text and
    // arrow.
    const double width = block.width - dp(26) - dp(42);
    const double firstHeight = m_textLabel->sizeThatFits(ui::Size(width, 0)).height;
    // The first line ends dp(2) above the block's middle and the second starts dp(2) below it, so
    // the pair keeps a gap of dp(4) whatever the fonts' heights.
    m_textLabel->setFrame(ui::Rect(dp(16), block.height / 2 - dp(2) - firstHeight, width, firstHeight));
    const double secondHeight = m_detailTextLabel->sizeThatFits(ui::Size(width, 0)).height;
    m_detailTextLabel->setFrame(ui::Rect(dp(16), block.height / 2 + dp(2), width, secondHeight));
}
