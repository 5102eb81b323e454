/*
 * Shows the price block of the pay page, worked out from three inputs: the purchase, the pay
 * channel code and the coupon. Each setter stores its input and calls showPrices, so they may come
 * in any order, and a null purchase or coupon is allowed. showPrices writes the coupon line and
 * the amount due and asks for a layout, in which layoutSubviews measures the texts and chains the
 * rows from top to bottom. A tap on the coupon line opens a picker with the present coupon and
 * purchase.
 */
#include "platform/pay/HVPayPageProductHeaderView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVString.h"
#include "platform/pay/HVDiscountCouponBase.h"
#include "platform/pay/HVDiscountCouponView.h"
#include "platform/pay/HVPayMoney.h"
#include "platform/pay/HVProductPayInfo.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kHeaderYen = "\xC2\xA5";

// The format must take exactly one double. snprintf cuts a longer result to 63 characters instead
// of writing past the buffer.
std::string headerFormatted(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::shared_ptr<ui::Label> headerLabel(const std::string& text)
{
    auto label = std::make_shared<ui::Label>();
    label->setFont(hv_mediumFontOfSize(13));
    label->setTextColor(hv_LightWhiteColor());
    label->setText(text);
    return label;
}

// "需支付" with the unit and the number in the order given; the unit drawn
// smaller and the number larger in the theme colour.
ui::AttributedString headerAmountText(const std::string& first, const std::string& second,
    const std::string& unit, const std::string& number)
{
    // Each byte of the text gets a style, and neighbouring bytes of one style are then joined into
    // one segment. With " ¥ " and "25.00" this gives three segments: the leading words at 13, the
    // unit at 11 and the number bold at 16. Whole substrings are marked, so no multi-byte
    // character is split.
    const std::string text = "需支付" + first + second;
    enum Style { Plain, Unit, Number };
    std::vector<Style> styles(text.size(), Plain);
    if (const size_t at = text.find(unit); at != std::string::npos)
        std::fill(styles.begin() + at, styles.begin() + at + unit.size(), Unit);
    if (const size_t at = text.find(number); at != std::string::npos)
        std::fill(styles.begin() + at, styles.begin() + at + number.size(), Number);

    ui::AttributedString attributed;
    size_t start = 0;
    // The loop runs one step past the last byte so that the final segment is appended too; the
    // size test comes first to keep styles[i] in range.
    for (size_t i = 1; i <= text.size(); ++i) {
        if (i < text.size() && styles[i] == styles[start])
            continue;
        const std::string segment = text.substr(start, i - start);
        if (styles[start] == Number)
            attributed.append(segment, hv_themeColor(), hv_boldFontOfSize(16));
        else
            attributed.append(segment, hv_LightWhiteColor(), hv_mediumFontOfSize(styles[start] == Unit ? 11 : 13));
        start = i;
    }
    return attributed;
}

} // namespace

HVPayPageProductHeaderView::HVPayPageProductHeaderView(const ui::Rect& frame)
    : ui::View(frame)
{
    m_bgView = std::make_shared<ui::View>();
    m_bgView->setBackgroundColor(hv_mediumDarkBgColor());
    m_bgView->setCornerRadius(dp(16));
    addSubview(m_bgView);

    m_productTitleLabel = headerLabel("购买道具");
    m_productNameLabel = headerLabel("");
    m_priceTitleLabel = headerLabel("道具原价");
    m_priceLabel = headerLabel("");
    m_couponTitleLabel = headerLabel("优惠券抵扣");
    m_couponArrowImageView = std::make_shared<ui::ImageView>();
    m_couponArrowImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_couponArrowImageView->setImage(hv_imagePathForResource("cell_arrow_right"));
    m_couponLabel = headerLabel(std::string("-") + kHeaderYen + "0.00");
    m_couponLabel->setTextColor(ui::Color::redColor());
    m_couponButton = std::make_shared<ui::Button>();
    // The action holds a plain pointer. A shared one would make a ring, since the view owns the
    // button and the button its action.
    m_couponButton->addTouchUpInsideAction([this](ui::Button&) { couponButtonEvent(); });
    m_couponButton->setAccessibilityIdentifier("hv_pay_coupon");
    m_lineView = std::make_shared<ui::View>();
    m_lineView->setBackgroundColor(hv_mediumWhiteColor());
    m_realPayLabel = std::make_shared<ui::Label>();
    m_realPayLabel->setTextAlignment(ui::TextAlignment::Right);

    // The button has no title and is added after the arrow and the coupon text, so that it lies
    // over them and takes their taps.
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> { m_productTitleLabel,
             m_productNameLabel, m_priceTitleLabel, m_priceLabel, m_couponTitleLabel, m_couponArrowImageView,
             m_couponLabel, m_couponButton, m_lineView, m_realPayLabel })
        m_bgView->addSubview(view);
}

bool HVPayPageProductHeaderView::hasCoupon() const
{
    // A non-null record is not enough: the picker's choice of no coupon arrives as a record with
    // empty fields.
    return m_selectedCoupon && !hv_isEmptyString(m_selectedCoupon->id) && !hv_isEmptyString(m_selectedCoupon->money);
}

void HVPayPageProductHeaderView::setPayInfo(std::shared_ptr<HVProductPayInfo> payInfo)
{
    m_payInfo = std::move(payInfo);
    m_productNameLabel->setText(m_payInfo ? m_payInfo->productName : std::string());
    // Only the purchase changes the full price, so it is written here and not in showPrices. A
    // money text of "6" shows as 6.00, a missing purchase as 0.00.
    m_priceLabel->setText(kHeaderYen + headerFormatted("%.2f", m_payInfo ? hv_moneyValue(m_payInfo->money) : 0));
    showPrices();
}

void HVPayPageProductHeaderView::setPayType(int64_t payType)
{
    m_payType = payType;
    showPrices();
}

void HVPayPageProductHeaderView::setSelectedCoupon(std::shared_ptr<HVDiscountCouponBase> coupon)
{
    m_selectedCoupon = std::move(coupon);
    showPrices();
}

// Money is read in double precision. Neither the yuan nor the coins due go
// below 0 when a coupon is worth more than the price; the order itself still
// names the full price.
void HVPayPageProductHeaderView::showPrices()
{
    const double price = m_payInfo ? hv_moneyValue(m_payInfo->money) : 0;
    const bool coupon = hasCoupon();
    const double couponMoney = coupon ? hv_moneyValue(m_selectedCoupon->money) : 0;
    const std::string couponText = "-" + std::string(kHeaderYen) + headerFormatted("%.2f", couponMoney);

    if (m_payType == 5) {
        // A price of 30 with a coupon of 5 gives (30 - 5) * 10 = 250 coins, written without
        // decimals.
        const std::string coins = headerFormatted("%.0f", std::max(0.0, (price - couponMoney) * 10));
        m_couponLabel->setText(couponText);
        // The first two arguments give the order of display, the last two say which of them is the
        // unit and which the number. Coins put the number first, yuan the unit.
        m_realPayLabel->setAttributedText(headerAmountText(coins, " 平台币", " 平台币", coins));
    } else {
        double due = price;
        // A voucher can't be combined with a coupon, so the line says so and the full price stays
        // due: 30 remains 30.00, where the other yuan channels would show 25.00 with a coupon of
        // 5. Without a coupon the voucher takes the ordinary branch and shows a deduction of 0.00.
        if (coupon && m_payType == 4)
            m_couponLabel->setText("优惠券不可用");
        else {
            m_couponLabel->setText(couponText);
            due = std::max(0.0, price - couponMoney);
        }
        const std::string number = headerFormatted("%.2f", due);
        const std::string unit = std::string(" ") + kHeaderYen + " ";
        m_realPayLabel->setAttributedText(headerAmountText(unit, number, unit, number));
    }
    setNeedsLayout();
}

void HVPayPageProductHeaderView::couponButtonEvent()
{
    auto picker = std::make_shared<HVDiscountCouponView>();
    // The coupon goes in before the purchase, because setPayInfo starts loading the list whose
    // reply marks the coupon in use. Without a navigator the picker is never shown.
    picker->setSelectedCoupon(m_selectedCoupon);
    picker->setPayInfo(m_payInfo);
    if (auto navigator = HVInterfaceHelper::userController())
        navigator->pushView(picker, true);
}

void HVPayPageProductHeaderView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const ui::Size size = bounds().size;
    m_bgView->setFrame(ui::Rect(dp(20), 0, size.width - 2 * dp(20), size.height - dp(10)));
    const double width = m_bgView->bounds().size.width;

    // Each label row: the title on the left, its value ending 30 inside the right edge.
    auto placeRow = [&](ui::Label& title, double top) {
        const ui::Size fit = title.sizeThatFits(ui::Size(0, 0));
        title.setFrame(ui::Rect(dp(16), top, fit.width, fit.height));
    };
    // The third argument is where the value ends. The value is centred on its row's title, so that
    // title must have its frame already.
    auto placeValue = [&](ui::Label& value, const ui::Label& row, double right) {
        const ui::Size fit = value.sizeThatFits(ui::Size(0, 0));
        value.setFrame(ui::Rect(right - fit.width, row.frame().midY() - fit.height / 2, fit.width, fit.height));
    };
    placeRow(*m_productTitleLabel, dp(16));
    placeValue(*m_productNameLabel, *m_productTitleLabel, width - dp(30));
    placeRow(*m_priceTitleLabel, m_productTitleLabel->frame().maxY() + dp(16));
    placeValue(*m_priceLabel, *m_priceTitleLabel, width - dp(30));
    placeRow(*m_couponTitleLabel, m_priceTitleLabel->frame().maxY() + dp(16));

    // The arrow ends 6 inside the edge and is 18 wide, and the coupon text stops 6 before it. 6 +
    // 18 + 6 = 30, so the coupon text ends in the same column as the two values above.
    const ui::Rect arrow(width - dp(6) - dp(18), m_couponTitleLabel->frame().midY() - dp(18) / 2, dp(18), dp(18));
    m_couponArrowImageView->setFrame(arrow);
    placeValue(*m_couponLabel, *m_couponTitleLabel, arrow.minX() - dp(6));
    // The tap area is wider and taller than the arrow: 120 by 26, flush with the arrow's right
    // edge and reaching left over the coupon text.
    m_couponButton->setFrame(
        ui::Rect(arrow.maxX() - dp(120), m_couponLabel->frame().midY() - dp(26) / 2, dp(120), dp(26)));

    const double pixel = 1 / ui::Screen::mainScreen().scale();
    const double lineTop = m_couponLabel->frame().maxY() + dp(16);
    m_lineView->setFrame(ui::Rect(dp(10), lineTop, width - 2 * dp(10), pixel));
    const double payHeight = m_realPayLabel->sizeThatFits(ui::Size(0, 0)).height;
    // The label starts at 16 and ends 28 inside the right edge; its text is right-aligned, so the
    // amount stands close under the column of values. With a width of 300 it runs from 16 to 272.
    m_realPayLabel->setFrame(ui::Rect(dp(16), lineTop + pixel + dp(10), width - dp(28) - dp(16), payHeight));
}
