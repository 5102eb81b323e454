/*
 * Builds the card's title, read-only text and button once in the constructor, and places them anew
 * on each layout pass from the current bounds. A tap on the button goes through
 * confirmButtonEvent() to the block set by the owner; the card itself does nothing more to close.
 */
#include "platform/account/HVExplainAlertView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVViewLayers.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/TextView.h"

HVExplainAlertView::HVExplainAlertView(const ui::Rect& frame)
    : ui::View(frame)
{
    setBackgroundColor(ui::Color::blackColor());
    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setText("小号说明");
    m_titleLabel->setFont(hv_mediumFontOfSize(16));
    m_titleLabel->setTextColor(hv_LightWhiteColor());
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    m_textView = std::make_shared<ui::TextView>();
    m_textView->setEditable(false);
    m_textView->setBackgroundColor(ui::Color::clearColor());
    m_textView->setTintColor(hv_themeColor());
    ui::AttributedString text("1、在每个游戏里可创建最多10个小 号。\n2、每个小号相互独立，小号出售、回 收不影响其他小号。\n3、换区时,建议创建新的小号进入。",
        hv_mediumWhiteColor(), hv_mediumFontOfSize(14));
    ui::ParagraphStyle style;
    style.lineSpacing = 3;
    style.paragraphSpacing = 6;
    text.setParagraphStyle(style);
    m_textView->setAttributedText(text);
    m_confirmButton = std::make_shared<ui::Button>();
    m_confirmButton->setTitle("好的");
    m_confirmButton->setTitleColor(ui::Color::rgba(0, 122 / 255.0, 1));
    m_confirmButton->setTitleFont(hv_boldFontOfSize(16));
    m_confirmButton->addTouchUpInsideAction([this](ui::Button&) { confirmButtonEvent(); });
    addSubview(m_titleLabel);
    addSubview(m_textView);
    addSubview(m_confirmButton);
}

void HVExplainAlertView::confirmButtonEvent()
{
    // With no block set a tap does nothing; calling an empty std::function would throw
    // std::bad_function_call.
    if (m_closeBlock)
        m_closeBlock();
}

void HVExplainAlertView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const ui::Size size = bounds().size;
    hv_addRoundedCorners(*this, ui::kRectCornerAll, ui::Size(dp(8), dp(8)));
    const ui::Size title = m_titleLabel->sizeThatFits(ui::Size(0, 0));
    m_titleLabel->setFrame(ui::Rect((size.width - title.width) / 2, dp(20), title.width, title.height));
    const double top = m_titleLabel->frame().maxY() + dp(16);
    // In dp, the text starts 16 under the title and is 80 shorter than the space below the title,
    // so it ends at height - 80 + 16 = height - 64, which is 14 above the button's top at height -
    // 50.
    m_textView->setFrame(ui::Rect(dp(20), top, size.width - dp(40), size.height - m_titleLabel->frame().maxY() - dp(10) - dp(70)));
    m_confirmButton->setFrame(ui::Rect((size.width - dp(100)) / 2, size.height - dp(50), dp(100), dp(40)));
}
