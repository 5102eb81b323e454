#include "platform/touch_tools/HVContinuousFeedbackView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVTextView.h"
#include "platform/core/HVUnicode.h"
#include "platform/core/HVUserInfo.h"
#include "platform/touch_tools/HVTouchToolMetrics.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

namespace {

constexpr size_t kFeedbackMaxLength = 150;
constexpr size_t kFeedbackMinLength = 10;

std::string feedbackCountText(size_t length)
{
    char text[64];
    std::snprintf(text, sizeof text, "剩余填写字数：%zu/150", length);
    return text;
}

} // namespace

HVContinuousFeedbackView::HVContinuousFeedbackView()
{
    setBackgroundColor(hv_themeBgColor());

    m_backButton = hvform::backButton([this] { backEvent(); });
    addSubview(m_backButton);

    m_titleLabel = hvform::titleLabel("意见反馈");
    addSubview(m_titleLabel);

    m_textView = std::make_shared<HVTextView>();
    m_textView->setFont(hv_regularFontOfSize(13));
    m_textView->setTextColor(hv_mediumWhiteColor());
    m_textView->setPlaceholder("欢迎您反馈宝贵的意见");
    m_textView->setBackgroundColor(hv_themeDarkBgColor());
    m_textView->setCornerRadius(dp(8));
    m_textView->setClipsToBounds(true);
    m_textView->setMaxLength(static_cast<int64_t>(kFeedbackMaxLength));
    // The bottom inset keeps typed text clear of the counter.
    m_textView->setTextContainerInset({ dp(10), dp(10), dp(38), dp(10) });
    m_textView->setTextDidChangeHandlerBlock([this](HVTextView&) { textDidChange(); });
    addSubview(m_textView);

    m_countLabel = std::make_shared<ui::Label>();
    m_countLabel->setText(feedbackCountText(0));
    m_countLabel->setFont(hv_regularFontOfSize(14));
    m_countLabel->setTextColor(hv_mediumWhiteColor());
    addSubview(m_countLabel);

    m_commitButton = std::make_shared<ui::Button>();
    m_commitButton->setTitle("提交反馈");
    m_commitButton->setTitleFont(hv_mediumFontOfSize(15));
    m_commitButton->setTitleColor(ui::Color::whiteColor());
    if (auto enabled = hv_imageWithColor(hv_themeColor()))
        m_commitButton->setBackgroundImage(*enabled);
    if (auto disabled = hv_imageWithColor(hv_colorWithColor(hv_themeColor(), 0.4)))
        m_commitButton->setBackgroundImage(*disabled, ui::ControlState::Disabled);
    m_commitButton->setCornerRadius(dp(8));
    m_commitButton->setClipsToBounds(true);
    m_commitButton->setEnabled(false);
    m_commitButton->addTouchUpInsideAction([this](ui::Button&) { commitEventWithSender(); });
    addSubview(m_commitButton);
}

void HVContinuousFeedbackView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    const ui::Size size = bounds().size;
    m_backButton->setFrame({ dp(20), dp(20), dp(30), dp(30) });
    const ui::Size title = m_titleLabel->sizeThatFits({ size.width, dp(30) });
    m_titleLabel->setFrame({ (size.width - title.width) / 2, dp(20) + (dp(30) - title.height) / 2, title.width, title.height });

    const double sideInset = dp(20);
    const double rightEdge = size.width - hvTouchEdgeOffset(20);
    const double commitBottom = size.height - hvTouchEdgeOffset(20);
    m_commitButton->setFrame({ sideInset, commitBottom - dp(46), rightEdge - sideInset, dp(46) });
    const double textTop = dp(20) + dp(30) + dp(20);
    const double textBottom = m_commitButton->frame().origin.y - hvTouchEdgeOffset(20);
    m_textView->setFrame({ sideInset, textTop, rightEdge - sideInset, std::max(0.0, textBottom - textTop) });

    const ui::Rect text = m_textView->frame();
    const ui::Size count = m_countLabel->sizeThatFits({ text.size.width, dp(30) });
    m_countLabel->setFrame({ text.origin.x + text.size.width - hvTouchEdgeOffset(10) - count.width,
        text.origin.y + text.size.height - hvTouchEdgeOffset(10) - count.height, count.width, count.height });
}

void HVContinuousFeedbackView::textDidChange()
{
    const size_t length = hvLength(m_textView->text());
    m_countLabel->setText(feedbackCountText(length));
    m_commitButton->setEnabled(length >= kFeedbackMinLength);
    setNeedsLayout();
}

void HVContinuousFeedbackView::backEvent()
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}

void HVContinuousFeedbackView::commitEventWithSender()
{
    // One request at a time: a second tap would send the same text again.
    if (m_sending)
        return;
    m_sending = true;
    const auto& user = HVGlobal::global().userInfo();
    const HVParameters parameters = { { "userId", user ? user->userId : std::string() },
        { "gameId", HVConfigure::gameId().value_or("") }, { "content", m_textView->text() } };
    std::weak_ptr<HVContinuousFeedbackView> weakPage
        = std::static_pointer_cast<HVContinuousFeedbackView>(weak_from_this().lock());
    HVNetworkHelper::requestTocuhFeedbackWithParameters(
        parameters,
        [weakPage](bool success, int, const std::string& msg, const nlohmann::json&, const nlohmann::json&) {
            auto page = weakPage.lock();
            if (!page)
                return;
            if (!success) {
                page->m_sending = false;
                return;
            }
            HVProgressHUD::hv_showSuccess(msg, HVInterfaceHelper::hv_topVisibleWindow().get(), [weakPage] {
                auto shown = weakPage.lock();
                auto controller = HVInterfaceHelper::userController();
                // Only this page closes itself: the player may have left it.
                if (shown && controller && controller->topView() == shown)
                    controller->popViewAnimated(true);
            });
        },
        [weakPage](const HVError&) {
            if (auto page = weakPage.lock())
                page->m_sending = false;
        });
}
