/*
 * Draws the ticket shared by the voucher, discount and picker cells: a coloured block with the
 * amount on the left, texts on the right, and a button or a selection tag. The Kind given at
 * construction decides which parts exist, and later code tests those pointers, not the kind, for
 * most choices. A subclass fills a ticket with renderTicket and the text helpers; layoutSubviews
 * then places the parts from the measured texts. Taps go to the virtual receiveButtonEvent, and
 * confirmGameBoxJump asks before leaving for the companion app.
 */
#include "platform/pay/HVCouponTicketCell.h"

#include "platform/core/HVAlertHelper.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVViewLayers.h"
#include "platform/pay/HVDiscountCoupon.h"
#include "platform/pay/HVPayMoney.h"
#include "platform/usercenter/HVRouteHelper.h"

#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <vector>

namespace {

// Two bytes in UTF-8, which the sizing loop in hv_couponMoneyText depends on.
constexpr const char* kCouponYen = "\xC2\xA5";

} // namespace

HVCouponColorScheme hv_discountCouponScheme(int64_t gameType)
{
    if (gameType == 1)
        return { hv_couponPurpleColor(), hv_colorWithHexString("#D67EC5"), hv_colorWithHexString("#E6BCDE") };
    return { hv_couponOrangeColor(), hv_colorWithHexString("#FFC366"), hv_colorWithHexString("#FAD7A1") };
}

HVCouponColorScheme hv_voucherScheme()
{
    return { hv_couponRedColor(), hv_colorWithHexString("#FEB2B0"), hv_colorWithHexString("#F7D1D0") };
}

// Formats the amount with two decimals and enlarges the part that matches the original money text.
// "5" gives "¥ 5.00" in four runs: the sign at 12, the space at 14, "5" at 20 and ".00" at 14.
// "5.00" makes the whole number 20. "5.000" does not occur in the formatted text, so its number
// stays at 14.
ui::AttributedString hv_couponMoneyText(const std::string& money, const ui::Color& color)
{
    char number[64];
    // snprintf cuts a number too long for the buffer instead of writing past it.
    std::snprintf(number, sizeof number, "%.2f", hv_moneyValue(money));
    const std::string text = std::string(kCouponYen) + " " + number;

    // The size of each byte: 14, the money text 20, the yen sign 12.
    std::vector<double> sizes(text.size(), 14);
    // find() with an empty string would match at 0, so empty money is kept out.
    if (!money.empty()) {
        if (const size_t at = text.find(money); at != std::string::npos) {
            for (size_t i = at; i < at + money.size(); ++i)
                sizes[i] = 20;
        }
    }
    const size_t yen = text.find(kCouponYen);
    // Both bytes of the sign get the same size, so the run splitter below cannot cut the character
    // in half.
    for (size_t i = yen; i < yen + 2; ++i)
        sizes[i] = 12;

    ui::AttributedString attributed;
    size_t start = 0;
    for (size_t i = 1; i <= text.size(); ++i) {
        // The loop goes one step past the last byte so that the final run is appended too. The end
        // test comes first, which keeps sizes[i] from being read out of range.
        if (i == text.size() || sizes[i] != sizes[start]) {
            attributed.append(text.substr(start, i - start), color, hv_boldFontOfSize(sizes[start]));
            start = i;
        }
    }
    return attributed;
}

HVCouponTicketCell::HVCouponTicketCell(Kind kind)
    : m_kind(kind)
{
    m_rightBackgroundView = std::make_shared<ui::View>();
    m_leftBackgroundView = std::make_shared<ui::View>();
    m_moneyLabel = std::make_shared<ui::Label>();
    // Vouchers have no condition label and pickers no receive button; those members stay null, and
    // code using them must allow for that.
    if (kind != Kind::Voucher) {
        m_conditionLabel = std::make_shared<ui::Label>();
        m_conditionLabel->setFont(hv_boldFontOfSize(12));
        m_conditionLabel->setTextAlignment(ui::TextAlignment::Center);
    }
    m_scopeLabel = std::make_shared<ui::Label>();
    m_scopeLabel->setFont(hv_regularFontOfSize(9));
    m_scopeLabel->setTextColor(hv_mediumDarkTextColor());
    m_lineImageView = std::make_shared<ui::ImageView>();
    m_lineImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_lineImageView->setImage(hv_imagePathForResource("coupon_line"));
    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setFont(hv_regularFontOfSize(12));
    m_titleLabel->setTextColor(hv_seriousDarkTextColor());
    m_titleLabel->setNumberOfLines(2);
    m_numbersLabel = std::make_shared<ui::Label>();
    m_numbersLabel->setFont(hv_regularFontOfSize(9));
    m_numbersLabel->setTextColor(hv_mediumDarkTextColor());
    if (kind != Kind::Picker) {
        m_receiveButton = std::make_shared<ui::Button>();
        m_receiveButton->setTitleFont(hv_mediumFontOfSize(10));
        m_receiveButton->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
        m_receiveButton->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Disabled);
        m_receiveButton->setClipsToBounds(true);
        m_receiveButton->setCornerRadius(dp(4));
        m_receiveButton->addTouchUpInsideAction([this](ui::Button&) { receiveButtonEvent(); });
    } else {
        m_tagImageView = std::make_shared<ui::ImageView>();
        m_tagImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
        m_tagImageView->setImage(hv_imagePathForResource("coupon_select_tag"));
        m_tagImageView->setHidden(true);
    }

    // Later subviews lie over earlier ones: the right background fills the whole ticket, so it has
    // to come before the left block and the texts.
    std::vector<std::shared_ptr<ui::View>> order { m_rightBackgroundView, m_leftBackgroundView, m_moneyLabel };
    if (m_conditionLabel)
        order.push_back(m_conditionLabel);
    order.insert(order.end(), { m_scopeLabel, m_lineImageView, m_titleLabel, m_numbersLabel });
    if (m_receiveButton)
        order.push_back(m_receiveButton);
    if (m_tagImageView)
        order.push_back(m_tagImageView);
    for (const auto& view : order)
        contentView()->addSubview(view);
}

void HVCouponTicketCell::renderTicket(const HVCouponColorScheme& scheme, const std::string& money)
{
    m_rightBackgroundView->setBackgroundColor(scheme.background);
    m_leftBackgroundView->setBackgroundColor(scheme.block);
    m_moneyLabel->setAttributedText(hv_couponMoneyText(money, scheme.main));
    if (m_conditionLabel)
        m_conditionLabel->setTextColor(scheme.main);
    if (m_receiveButton) {
        const double disabledAlpha = m_kind == Kind::Voucher ? 0.3 : 0.5;
        // When no image can be made from the colour, the button keeps the background it had.
        if (auto normal = hv_imageWithColor(scheme.main))
            m_receiveButton->setBackgroundImage(*normal, ui::ControlState::Normal);
        if (auto disabled = hv_imageWithColor(hv_colorWithColor(scheme.main, disabledAlpha)))
            m_receiveButton->setBackgroundImage(*disabled, ui::ControlState::Disabled);
    }
    // The amount label is sized from its text during layout, so a new amount needs a new pass.
    setNeedsLayout();
}

void HVCouponTicketCell::renderDiscountTexts(const HVDiscountCoupon& coupon)
{
    // Needs a condition label, so this must not be called on a voucher ticket. A satisfy of "100"
    // with a non-zero type reads "满100元可用".
    m_conditionLabel->setText(coupon.satisfy_type != 0 ? "满" + coupon.satisfy + "元可用" : "无门槛");
    m_scopeLabel->setText(coupon.game_type == 1 ? "通用优惠券" : "适用于《" + coupon.gamename + "》");
    m_titleLabel->setText(coupon.title);
}

void HVCouponTicketCell::setButtonState(bool enabled, const std::string& title)
{
    // Needs a receive button, which a picker ticket lacks. The title is set just for the state
    // being entered; the other state may hold an old title until it is entered through here.
    m_receiveButton->setEnabled(enabled);
    m_receiveButton->setTitle(title, enabled ? ui::ControlState::Normal : ui::ControlState::Disabled);
}

// The right side is filled from both ends: scope text and line upwards from the bottom edge, title
// and count downwards from 20 dp. In a 355 dp wide ticket with a button, texts run from 100 to 287
// dp and the button from 297 to 345.
void HVCouponTicketCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const ui::Size content = contentView()->bounds().size;
    hv_addRoundedCorners(*contentView(), ui::kRectCornerAll, ui::Size(dp(10), dp(10)));

    m_rightBackgroundView->setFrame(ui::Rect(0, 0, content.width, content.height));
    const double block = dp(90);
    m_leftBackgroundView->setFrame(ui::Rect(0, 0, block, content.height));

    const ui::Size money = m_moneyLabel->sizeThatFits(ui::Size(0, 0));
    // A voucher's amount stands alone and is centred vertically; the other kinds start it at a
    // fixed height, with the condition 6 dp below.
    const double moneyTop = m_kind == Kind::Voucher ? (content.height - money.height) / 2 : dp(25);
    m_moneyLabel->setFrame(ui::Rect((block - money.width) / 2, moneyTop, money.width, money.height));
    if (m_conditionLabel) {
        const ui::Size condition = m_conditionLabel->sizeThatFits(ui::Size(0, 0));
        m_conditionLabel->setFrame(ui::Rect((block - condition.width) / 2,
            m_moneyLabel->frame().maxY() + dp(6), condition.width, condition.height));
    }

    const double left = block + dp(10);
    const double right = content.width - dp(10);
    const double scopeHeight = m_scopeLabel->sizeThatFits(ui::Size(right - left, 0)).height;
    m_scopeLabel->setFrame(ui::Rect(left, content.height - dp(10) - scopeHeight, right - left, scopeHeight));
    // Without an image the line takes no height, but its 10 dp gap above the scope text remains.
    double lineHeight = 0;
    if (const auto& line = m_lineImageView->image())
        lineHeight = line->size().height;
    m_lineImageView->setFrame(ui::Rect(left, m_scopeLabel->frame().minY() - dp(10) - lineHeight, right - left, lineHeight));

    // The text column gives up the button's 48 dp and a 10 dp gap, or nothing when there is no
    // button.
    const double textRight = m_receiveButton ? right - dp(48) - dp(10) : right;
    const double titleHeight = m_titleLabel->sizeThatFits(ui::Size(textRight - left, 0)).height;
    m_titleLabel->setFrame(ui::Rect(left, dp(20), textRight - left, titleHeight));
    const double numbersHeight = m_numbersLabel->sizeThatFits(ui::Size(textRight - left, 0)).height;
    m_numbersLabel->setFrame(ui::Rect(left, m_titleLabel->frame().maxY() + dp(8), textRight - left, numbersHeight));
    // The button's bottom edge lines up with that of the count label, so the label must be placed
    // first.
    if (m_receiveButton)
        m_receiveButton->setFrame(
            ui::Rect(right - dp(48), m_numbersLabel->frame().maxY() - dp(24), dp(48), dp(24)));
    if (m_tagImageView) {
        ui::Size tag;
        if (const auto& image = m_tagImageView->image())
            tag = image->size();
        // The tag sits flush in the top right corner, outside the 10 dp margin.
        m_tagImageView->setFrame(ui::Rect(content.width - tag.width, 0, tag.width, tag.height));
    }
}

std::string HVCouponTicketCell::remainingCountText(int64_t count)
{
    return "剩余数量：" + std::to_string(count) + "张";
}

// The installed state is the one asked now, when the alert is built.
void HVCouponTicketCell::confirmGameBoxJump(const std::string& screenTarget, const nlohmann::ordered_json& params)
{
    const bool installed = HVRouteHelper::isInstallGameBox();
    const std::string message = installed ? "当前操作需前往Pellin手游盒子进行，是否立即打开？"
                                          : "当前操作需前往Pellin手游盒子进行，是否下载并安装？";
    // The closure copies its values and does not use the cell, so the answer still works after the
    // cell is recycled. It keeps the installed flag behind the message, so the action matches what
    // the player was asked.
    auto popup = HVAlertHelper::alertWithTitle("提示", message, std::string("取消"), "确定", nullptr,
        [installed, screenTarget, params](ui::PopupPresenter& alert) {
            alert.dismiss();
            if (installed)
                HVRouteHelper::jumpRouteCoulmn(
                    HVRouteHelper::kColumnGame, HVRouteHelper::gameBoxScreen(screenTarget), params);
            else
                HVRouteHelper::downloadGameBox();
        });
    // With no visible window the alert is not shown, and nothing is opened or downloaded.
    if (auto window = HVInterfaceHelper::hv_topVisibleWindow())
        popup->showInView(*window);
}
