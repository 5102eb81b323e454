/*
 * Lets the player write a message and send it as a join request for one group. Typing runs
 * textDidChange, which refreshes the count and the send button; a press runs sendButtonEvent, and
 * the helper's answer comes back to requestFinished. The flags m_edited, m_sending and m_sent
 * decide through canSend whether a press counts, so a change to one of them has to be followed by
 * setEnabled(canSend()) where the answer may differ. setGroupId has to come before the press,
 * since the id is read only then.
 */
#include "platform/im_groups/HVGroupApplyView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVTextView.h"
#include "platform/core/HVUnicode.h"
#include "platform/core/HVUserInfo.h"
#include "platform/im_groups/HVGroupHelper.h"
#include "platform/core/HVTouchDownButton.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/Image.h"
#include "os/ui/Label.h"
#include "os/ui/VisualEffectView.h"

#include <chrono>

namespace {

// Counts UTF-16 units, not bytes or visible characters: "我是Tom" gives "5/30", and an emoji outside
// the basic plane adds 2.
std::string groupApplyCountText(const std::string& text)
{
    return std::to_string(hvUtf16(text).size()) + "/" + std::to_string(HVGroupApplyView::kMaxLength);
}

} // namespace

HVGroupApplyView::HVGroupApplyView(const ui::Rect& frame)
    : ui::View(frame)
{
    setupUI();
}

void HVGroupApplyView::setupUI()
{
    m_bar = HVLevelPageBar::build(*this, "申请入群", "applyBackButton", [this] { backEvent(); });
    ui::View& content = *m_bar.effectView->contentView();

    m_captionLabel = std::make_shared<ui::Label>();
    m_captionLabel->setText("填写验证信息");
    m_captionLabel->setFont(hv_mediumFontOfSize(13));
    m_captionLabel->setTextColor(hv_mediumWhiteColor());
    m_captionLabel->setTextAlignment(ui::TextAlignment::Center);
    content.addSubview(m_captionLabel);

    m_textView = std::make_shared<HVTextView>();
    m_textView->setPlaceholder("请编辑验证信息");
    m_textView->setTextColor(hv_LightWhiteColor());
    m_textView->setFont(hv_regularFontOfSize(12));
    // A player without a nickname still gets a clean greeting, never a
    // placeholder word for the missing name.
    const auto& user = HVGlobal::global().userInfo();
    m_textView->setText("我是" + (user ? user->nicename : std::string()));
    m_textView->setBackgroundColor(hv_mediumDarkBgColor());
    m_textView->setCornerRadius(8);
    m_textView->setClipsToBounds(true);
    m_textView->setTextContainerInset({ 8, 8, 8, 8 });
    m_textView->setMaxLength(kMaxLength);
    // Set after the greeting is in place, so that filling it in cannot count as the player's edit.
    m_textView->setTextDidChangeHandlerBlock([this](HVTextView&) { textDidChange(); });
    content.addSubview(m_textView);

    m_numbersLabel = std::make_shared<ui::Label>();
    m_numbersLabel->setText(groupApplyCountText(m_textView->text()));
    m_numbersLabel->setTextColor(hv_mediumWhiteColor());
    m_numbersLabel->setFont(hv_regularFontOfSize(11));
    content.addSubview(m_numbersLabel);

    m_sendButton = std::make_shared<HVTouchDownButton>([this] { sendButtonEvent(); });
    m_sendButton->setTitle("发送", ui::ControlState::Normal);
    m_sendButton->setTitle("发送", ui::ControlState::Disabled);
    m_sendButton->setTitleFont(hv_mediumFontOfSize(14));
    // The colours are images because a background is given per state here; setEnabled alone then
    // switches between theme colour and grey.
    m_sendButton->setBackgroundImage(*ui::Image::imageWithColor(hv_themeColor(), { 1, 1 }), ui::ControlState::Normal);
    m_sendButton->setBackgroundImage(
        *ui::Image::imageWithColor(ui::Color::darkGrayColor(), { 1, 1 }), ui::ControlState::Disabled);
    // Half of the 40-point height, which makes the ends round.
    m_sendButton->setCornerRadius(dp(20));
    m_sendButton->setClipsToBounds(true);
    content.addSubview(m_sendButton);
}

// Runs from top to bottom, each frame built on the one before: caption under the bar, box under
// the caption, button under the box. The count sits inside the box, 10 points from its right and
// bottom edges. The button takes the middle half: at a width of 360 it spans 90 to 270.
void HVGroupApplyView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const double width = bounds().width();
    const double barBottom = m_bar.layout(*this);
    const ui::Size caption = m_captionLabel->sizeThatFits({ 0, 0 });
    m_captionLabel->setFrame({ dp(30), barBottom + dp(20), caption.width, caption.height });
    const double boxTop = m_captionLabel->frame().maxY() + dp(10);
    m_textView->setFrame({ dp(30), boxTop, width - 2 * dp(30), dp(140) });
    const ui::Size count = m_numbersLabel->sizeThatFits({ 0, 0 });
    m_numbersLabel->setFrame({ m_textView->frame().maxX() - dp(10) - count.width,
        m_textView->frame().maxY() - dp(10) - count.height, count.width, count.height });
    m_sendButton->setFrame({ width / 4, m_textView->frame().maxY() + dp(30), width / 2, dp(40) });
}

// The untouched greeting may be sent however short it is: "我是" alone has 2 units and passes. After
// an edit the same 2 units are refused, as kMinLength is 3.
bool HVGroupApplyView::canSend() const
{
    if (m_sending || m_sent)
        return false;
    return !m_edited || static_cast<int64_t>(hvUtf16(m_textView->text()).size()) >= kMinLength;
}

void HVGroupApplyView::textDidChange()
{
    m_edited = true;
    m_sendButton->setEnabled(canSend());
    m_numbersLabel->setText(groupApplyCountText(m_textView->text()));
    // The count is placed by its right edge, so a wider text such as "10/30" after "9/30" needs a
    // new layout.
    setNeedsLayout();
}

void HVGroupApplyView::sendButtonEvent()
{
    // Checked again here because the method is public and can be called without the button.
    if (!canSend())
        return;
    // Without a bound phone the helper only shows its binding alert and never
    // completes; nothing runs then, so the button stays as it is.
    m_sending = HVGroupHelper::hasBoundPhone();
    m_sendButton->setEnabled(canSend());
    auto page = std::static_pointer_cast<HVGroupApplyView>(shared_from_this());
    // The callback owns the page, so the page outlives being closed while the request runs.
    HVGroupHelper::applyGroup(m_groupId, m_textView->text(), [page](bool succeeded) { page->requestFinished(succeeded); });
}

void HVGroupApplyView::requestFinished(bool succeeded)
{
    // Cleared first, since canSend refuses everything while it is set.
    m_sending = false;
    if (!succeeded) {
        m_sendButton->setEnabled(canSend());
        return;
    }
    // Never cleared again, and the button, disabled when the request began, is not enabled on this
    // path: one page sends one successful request.
    m_sent = true;
    HVProgressHUD::hv_showSuccess("入群申请发送成功！", nullptr);
    auto page = std::static_pointer_cast<HVGroupApplyView>(shared_from_this());
    // The block keeps the page alive through the delay. The delegate is looked up only when the
    // delay ends, so one that has gone by then is skipped.
    hv_dispatchAfterSeconds(kCloseDelaySeconds, [page] {
            page->backEvent();
            if (auto delegate = page->m_delegate.lock())
                delegate->groupApplyViewDidSend(*page);
        });
}

void HVGroupApplyView::backEvent()
{
    hv_fadeOutLevelPage(*this, kFadeSeconds);
}
