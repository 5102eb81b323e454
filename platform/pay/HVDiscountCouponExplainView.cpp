/*
 * Builds an overlay of coupon rules that covers the area it is given and removes itself when its
 * button is tapped. The constructor creates the views and adds the blur first, so that it lies
 * under the texts and the button. Layout pins the title to the top and the button to the bottom,
 * and the text view takes what is left between them.
 */
#include "platform/pay/HVDiscountCouponExplainView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVViewLayers.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/TextView.h"
#include "os/ui/VisualEffectView.h"

namespace {

constexpr const char* kCouponVoucherNote = "注：代金券充值不触发优惠券抵扣";

// The note ends the text as a paragraph of its own, because the rule before it closes with a
// newline.
ui::AttributedString couponRulesText()
{
    const std::string text = std::string("1、优惠券在大多游戏中可用，请以游戏中的实际情况为准；\n")
        + "2、每次充值仅限使用一张优惠券；\n" + "3、优惠券属于绑定游戏类型，仅限于对应游戏使用；\n"
        + "4、优惠券游戏内充值触发使用(如已有6元优惠券，则充值满足要求，自动推荐优惠券抵扣)。\n"
        + kCouponVoucherNote;
    ui::AttributedString rules(text, hv_LightWhiteColor(), hv_regularFontOfSize(14));
    ui::ParagraphStyle style;
    style.lineSpacing = dp(2);
    style.paragraphSpacing = dp(4);
    rules.setParagraphStyle(style);
    // The note is found in the finished text instead of at a fixed position, so the rules above it
    // can change length. Offset and length are both counted in bytes.
    const size_t note = text.find(kCouponVoucherNote);
    // The system's red.
    rules.setColor(ui::Color::rgba(1, 59 / 255.0, 48 / 255.0),
        ui::TextRange { note, std::string(kCouponVoucherNote).size() });
    return rules;
}

} // namespace

HVDiscountCouponExplainView::HVDiscountCouponExplainView(const ui::Rect& frame)
    : ui::View(frame)
{
    setBackgroundColor(ui::Color::blackColor().withAlpha(0.2));
    // A dark blur: the ticket behind the overlay shows only as blurred
    // shapes, never as text read between the rules' lines.
    m_effectView = std::make_shared<ui::VisualEffectView>(ui::BlurEffectStyle::Dark);
    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setText("优惠券说明");
    m_titleLabel->setFont(hv_mediumFontOfSize(16));
    m_titleLabel->setTextColor(hv_themeColor());
    m_textView = std::make_shared<ui::TextView>();
    m_textView->setBackgroundColor(ui::Color::clearColor());
    m_textView->setTintColor(hv_themeColor());
    m_textView->setEditable(false);
    m_textView->setAttributedText(couponRulesText());
    m_button = std::make_shared<ui::Button>();
    m_button->setTitle("我知道了");
    m_button->setTitleFont(hv_boldFontOfSize(16));
    m_button->setTitleColor(hv_LightWhiteColor());
    m_button->setBackgroundColor(hv_themeColor());
    m_button->setCornerRadius(dp(10));
    m_button->setClipsToBounds(true);
    // Capturing the raw pointer relies on the button being a member of this view.
    m_button->addTouchUpInsideAction([this](ui::Button&) { buttonEvent(); });
    addSubview(m_effectView);
    addSubview(m_titleLabel);
    addSubview(m_textView);
    addSubview(m_button);
}

void HVDiscountCouponExplainView::buttonEvent()
{
    removeFromSuperview();
}

void HVDiscountCouponExplainView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const ui::Size size = bounds().size;
    m_effectView->setFrame(ui::Rect(0, 0, size.width, size.height));
    const ui::Size title = m_titleLabel->sizeThatFits(ui::Size(0, 0));
    m_titleLabel->setFrame(ui::Rect((size.width - title.width) / 2, dp(26), title.width, title.height));
    m_button->setFrame(ui::Rect(dp(20), size.height + dp(-20) - dp(46), size.width - 2 * dp(20), dp(46)));
    const double textTop = m_titleLabel->frame().maxY() + dp(10);
    // With a height of dp(400) the button starts at dp(334) and the text ends at dp(324), a gap of
    // dp(10).
    m_textView->setFrame(ui::Rect(dp(30), textTop, size.width - 2 * dp(30),
        m_button->frame().minY() + dp(-10) - textTop));
}
