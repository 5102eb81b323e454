/*
 * Draws one alt account as a row and lets the player make it the default. setModel compares the
 * account with the signed-in user's record and chooses between two looks, the green row with the
 * tip or the dark row with the switch button. layoutSubviews then reads which of the two is hidden
 * to place the texts, so setModel asks for a new layout each time. A tap on the button goes
 * through the management page's shared request, and a notification follows once the platform
 * agrees.
 */
#include "platform/account/HVAccountManagementCell.h"

#include "platform/account/HVAccountManagementView.h"
#include "platform/account/HVSelectAccountCell.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVString.h"
#include "platform/core/HVViewLayers.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

HVAccountManagementCell::HVAccountManagementCell()
{
    m_textLabel = std::make_shared<ui::Label>();
    m_textLabel->setFont(hv_regularFontOfSize(14));
    m_textLabel->setTextColor(hv_LightWhiteColor());
    m_detailTextLabel = std::make_shared<ui::Label>();
    m_switchButton = std::make_shared<ui::Button>();
    m_switchButton->setTitle("切换");
    m_switchButton->setTitleFont(hv_mediumFontOfSize(14));
    m_switchButton->setBackgroundColor(hv_themeColor());
    // The action holds a bare this, so the button must not outlive the cell that owns it.
    m_switchButton->addTouchUpInsideAction([this](ui::Button&) { switchButtonEvent(); });
    m_tipLabel = std::make_shared<ui::Label>();
    m_tipLabel->setText("当前登录");
    m_tipLabel->setFont(hv_boldFontOfSize(15));
    m_tipLabel->setTextColor(hv_themeColor());
    m_defaultImageView = std::make_shared<ui::ImageView>();
    m_defaultImageView->setImage(hv_imagePathForResource("account_default"));
    m_defaultImageView->setHidden(true);
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_textLabel, m_detailTextLabel, m_switchButton, m_tipLabel, m_defaultImageView })
        contentView()->addSubview(view);
}

void HVAccountManagementCell::setModel(std::shared_ptr<HVGameAccountModel> model)
{
    m_model = std::move(model);
    // A null model leaves the previous texts and colours in place, but switchButtonEvent then does
    // nothing.
    if (!m_model)
        return;
    m_textLabel->setText(hv_altAccountNameText(m_model->nickname));
    m_detailTextLabel->setAttributedText(hv_altAccountDetailText(m_model->show_username));
    m_switchButton->setAccessibilityIdentifier("hv_switch_" + m_model->username);
    const auto& user = HVGlobal::global().userInfo();
    // The emptiness check keeps a user without an account name from matching a model whose
    // username is empty too.
    const bool inUse = user && !hv_isEmptyString(user->accountUserName) && user->accountUserName == m_model->username;
    // Decided apart from inUse, so a row can be in use, the default, both or neither.
    const bool isDefault = user && user->altaccount && user->altaccount->username == m_model->username;
    if (inUse) {
        hv_setGradientBackgroundWithColors(*contentView(),
            { hv_colorWithHexString("#1BCE87"), hv_colorWithHexString("#10CFA5") }, {}, ui::Point(0, 0), ui::Point(1, 0));
    } else {
        // Cells are reused, so a gradient left from a row that was in use has to go before the
        // plain colour is set.
        hv_clearGradient(*contentView());
        contentView()->setBackgroundColor(hv_mediumDarkBgColor());
    }
    m_switchButton->setHidden(inUse);
    m_tipLabel->setHidden(!inUse);
    m_defaultImageView->setHidden(!isDefault);
    setNeedsLayout();
}

void HVAccountManagementCell::switchButtonEvent()
{
    if (!m_model)
        return;
    // The reply holds neither the row nor the page: the sign-out follows the
    // platform's answer even when the page has gone meanwhile.
    HVAccountManagementView::sendDefaultAccountRequest(m_model->username,
        [] { HVNotification::postNotificationName(HVNotification_defaultAccount_switch); });
}

void HVAccountManagementCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const ui::Size content = contentView()->bounds().size;
    hv_addRoundedCorners(*contentView(), ui::kRectCornerAll, ui::Size(dp(10), dp(10)));
    double textLeft = 0;
    double textWidth = 0;
    if (!m_tipLabel->isHidden()) {
        const ui::Size tip = m_tipLabel->sizeThatFits(ui::Size(0, 0));
        m_tipLabel->setFrame(ui::Rect(content.width - tip.width - dp(16), (content.height - tip.height) / 2, tip.width, tip.height));
        textLeft = dp(16);
        // The 42 is 16 on the left, 10 between text and tip, and 16 on the right. With a content
        // width of 300 and a tip of 60, the text runs from 16 to 214 and the tip starts at 224.
        textWidth = content.width - dp(42) - tip.width;
    } else {
        m_switchButton->setFrame(ui::Rect(dp(16), (content.height - dp(30)) / 2, dp(60), dp(30)));
        hv_addRoundedCorners(*m_switchButton, ui::kRectCornerAll, ui::Size(dp(8), dp(8)));
        textLeft = m_switchButton->frame().maxX() + dp(10);
        // Here the 42 is 16 before the button, 10 after it and 16 at the right edge. For a width
        // of 300, the button ends at 76 and the text runs from 86 to 284.
        textWidth = content.width - m_switchButton->frame().width() - dp(42);
    }
    const double firstHeight = m_textLabel->sizeThatFits(ui::Size(textWidth, 0)).height;
    // The first line ends 2 above the middle and the second starts 2 below it, so the pair keeps a
    // gap of 4 whatever the font heights; in a row 70 high they meet at 33 and 37.
    m_textLabel->setFrame(ui::Rect(textLeft, content.height / 2 - dp(2) - firstHeight, textWidth, firstHeight));
    const double secondHeight = m_detailTextLabel->sizeThatFits(ui::Size(textWidth, 0)).height;
    m_detailTextLabel->setFrame(ui::Rect(textLeft, content.height / 2 + dp(2), textWidth, secondHeight));
    m_defaultImageView->setFrame(ui::Rect(content.width - dp(42), 0, dp(42), dp(42)));
}
