/*
 * Binds a phone number to the account, whether it is the first one or a replacement. The code
 * button sends an SMS code to the typed number, and the confirm button sends number and code
 * together. On success the shared user record is updated first, then the message is shown, the
 * notification posted and a delayed close scheduled. Replies reach the page through weak pointers,
 * so a page that has been closed is not kept alive by a pending request.
 */
#include "platform/account/HVBindPhoneView.h"

#include "platform/core/HVCodeButton.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVString.h"
#include "platform/core/HVUnicode.h"
#include "platform/usercenter/HVUserController.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/TextField.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace {

// Time between the success message and the automatic close, in milliseconds.
constexpr std::chrono::milliseconds kBindPhonePopDelay { 1500 };

std::shared_ptr<ui::TextField> bindPhoneField(const std::string& placeholder)
{
    auto field = hvform::textField(placeholder, 13);
    field->setKeyboardType(ui::KeyboardType::PhonePad);
    field->setTextAlignment(ui::TextAlignment::Right);
    return field;
}

} // namespace

HVBindPhoneView::HVBindPhoneView()
{
    setBackgroundColor(hv_themeBgColor());
    setupUI();
}

void HVBindPhoneView::setupUI()
{
    m_backButton = hvform::backButton([this] { backEvent(); });
    m_titleLabel = hvform::titleLabel("手机绑定");
    m_phoneTextField = bindPhoneField("输入手机号码");
    m_phoneTextField->setLeftView(hvform::countryLabelHolder());
    m_codeTextField = bindPhoneField("输入验证码");
    // The button is placed inside a holder view, and codeButton() finds it again as that holder's
    // first subview. A change to the holder's contents must keep the button in first place.
    m_codeTextField->setLeftView(hvform::codeButtonHolder([this](HVCodeButton& sender) { sendSmsRequestWithSender(sender); }, 5));
    m_codeTextField->setRightView(std::make_shared<ui::View>(ui::Rect(0, 0, dp(20), dp(40))));
    m_confirmButton = std::make_shared<ui::Button>();
    m_confirmButton->setTitle("确定绑定");
    m_confirmButton->setTitleFont(hv_mediumFontOfSize(15));
    m_confirmButton->setBackgroundColor(hv_themeColor());
    m_confirmButton->setCornerRadius(dp(8));
    m_confirmButton->setClipsToBounds(true);
    m_confirmButton->addTouchUpInsideAction([this](ui::Button&) { sendChangeMobileRequestWithSender(); });
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_backButton, m_titleLabel, m_phoneTextField, m_codeTextField, m_confirmButton })
        addSubview(view);
}

// Only the title depends on the style; zero matches the text given in setupUI. A new layout is
// requested because the title's frame is set from layoutUI.
void HVBindPhoneView::setStyle(int64_t style)
{
    m_style = style;
    m_titleLabel->setText(style != 0 ? "手机换绑" : "手机绑定");
    setNeedsLayout();
}

// Valid only while the code field's left view is the holder made in setupUI with the button as its
// first subview; the cast is unchecked.
HVCodeButton& HVBindPhoneView::codeButton() const
{
    return static_cast<HVCodeButton&>(*m_codeTextField->leftView()->subviews().front());
}

void HVBindPhoneView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    layoutUI();
}

void HVBindPhoneView::layoutUI()
{
    const double width = bounds().width();
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    // Centred on the landscape panel's width, whatever the page's own.
    hvform::layoutTitle(*m_titleLabel, *m_backButton, HVInterfaceHelper::hv_interfaceHorizontalWidth());
    // One rectangle is moved down and used for both fields, so they share left edge and size. If
    // dp returned its argument unchanged and the title ended at 60, the fields would span 80 to
    // 120 and 130 to 170, and the confirm button would start at 190.
    ui::Rect field(dp(50), m_titleLabel->frame().maxY() + dp(20), width - dp(100), dp(40));
    m_phoneTextField->setFrame(field);
    field.origin.y = field.maxY() + dp(10);
    m_codeTextField->setFrame(field);
    m_confirmButton->setFrame(ui::Rect(dp(50), field.maxY() + dp(20), width - dp(100), dp(40)));
}

void HVBindPhoneView::backEvent()
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}

void HVBindPhoneView::sendSmsRequestWithSender(HVCodeButton& sender)
{
    const std::string phone = m_phoneTextField->text();
    if (hv_isEmptyString(phone)) {
        HVProgressHUD::hv_showWarn("请填写您的手机号", HVInterfaceHelper::hv_topVisibleWindow().get());
        return;
    }
    // The page is held weakly and the button strongly: a reply after the page has gone does
    // nothing, while the button stays valid for startCountdown.
    std::weak_ptr<HVBindPhoneView> weakPage = std::static_pointer_cast<HVBindPhoneView>(shared_from_this());
    auto button = std::static_pointer_cast<HVCodeButton>(sender.shared_from_this());
    HVNetworkHelper::requestSmsCodeWithParameters({ { "mobile", phone }, { "event", "mobile" } },
        [weakPage, button](bool success, int, const std::string& msg, const nlohmann::json&, const nlohmann::json&) {
            auto page = weakPage.lock();
            if (!page || !success)
                return;
            HVProgressHUD::hv_showSuccess(msg, HVInterfaceHelper::hv_topVisibleWindow().get());
            button->startCountdown();
            page->m_codeTextField->becomeFirstResponder();
        });
}

void HVBindPhoneView::sendChangeMobileRequestWithSender()
{
    const std::string phone = m_phoneTextField->text();
    const std::string code = m_codeTextField->text();
    if (hv_isEmptyString(phone)) {
        HVProgressHUD::hv_showWarn("请填写您的手机号", HVInterfaceHelper::hv_topVisibleWindow().get());
        return;
    }
    // Only the length is checked here: three characters are refused, four or more go out, and an
    // empty code is caught by the same test. Whether the code is right is for the server to
    // decide.
    if (hvLength(code) < 4) {
        HVProgressHUD::hv_showWarn("请正确填写您的验证码", HVInterfaceHelper::hv_topVisibleWindow().get());
        return;
    }
    const auto& user = HVGlobal::global().userInfo();
    const HVParameters parameters = { { "mobile", phone }, { "smsCode", code },
        { "userId", user ? user->userId : std::string() } };
    HVProgressHUD::hv_showLoading("请求发送中...", HVInterfaceHelper::hv_topVisibleWindow().get());
    std::weak_ptr<HVBindPhoneView> weakPage = std::static_pointer_cast<HVBindPhoneView>(shared_from_this());
    HVNetworkHelper::requestChangePhoneWithParameters(parameters,
        [weakPage, phone](bool success, int, const std::string& msg, const nlohmann::json&, const nlohmann::json&) {
            if (!success || weakPage.expired())
                return;
            // The number stored is the one that was sent, captured at the tap, because the text
            // field may have been edited since. The record is written before the notification is
            // posted, so an observer that reads it finds the new number. The user is looked up
            // again and may be null by now.
            if (const auto& current = HVGlobal::global().userInfo())
                current->mobile = phone;
            HVProgressHUD::hv_hide();
            HVProgressHUD::hv_showSuccess(msg, HVInterfaceHelper::hv_topVisibleWindow().get());
            HVNotification::postNotificationName(HVNotification_BindMobile);
            // The close waits for the toast; a player who went back meanwhile
            // has already closed the page, and the page below stays.
            foundation::dispatchMainAfter(kBindPhonePopDelay, [weakPage] {
                // The page must both exist and be on top, otherwise the pop would close some other
                // page. If the player goes back one second after the message, the check half a
                // second later fails and nothing is popped. The locked pointer also keeps the page
                // alive during the pop.
                auto page = weakPage.lock();
                auto controller = HVInterfaceHelper::userController();
                if (page && controller && controller->topView() == page)
                    controller->popViewAnimated(true);
            });
        });
}
