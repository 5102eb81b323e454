/*
 * Checks that the player holds the currently bound phone before a new one may be bound. The code
 * button requests an SMS code, a successful reply starts its countdown and moves focus to the code
 * boxes, and a full set of digits comes back through the code view's delegate call and is sent for
 * checking. A successful check pushes the binding page. Both requests read the bound number from
 * the shared user record at the time they are made, not from the text on screen.
 */
#include "platform/account/HVBindPhoneSmsView.h"

#include "platform/account/HVBindPhoneView.h"
#include "platform/core/HVBoxInputItem.h"
#include "platform/core/HVCodeButton.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVLogManager.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVString.h"
#include "platform/core/HVViewLayers.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

namespace {

// The number bound now, or none (with a log line naming the step) when the
// user record has none.
std::optional<std::string> boundMobileFor(const char* step)
{
    // A missing user and a blank number are handled alike, so a returned value also proves that a
    // user record was there.
    const auto& user = HVGlobal::global().userInfo();
    if (user && !hv_isEmptyString(user->mobile))
        return user->mobile;
    HVLogManager::customLogWithFunction(step, __LINE__, "no bound number in the user record; nothing is sent");
    return std::nullopt;
}

// "换绑手机需要先验证旧手机<masked number>\n请输入验证码", the number in the
// theme colour and the prompt large.
ui::AttributedString bindSmsSubtitle(const std::string& mobile)
{
    // The text is built from four runs because each has its own colour or font. The line break is
    // a run of its own, which splits the text into two paragraphs and lets paragraphSpacing
    // separate them.
    const ui::Font font = hv_regularFontOfSize(14);
    ui::AttributedString text("换绑手机需要先验证旧手机", hv_mediumWhiteColor(), font);
    text.append(hv_securityMobileString(mobile), hv_themeColor(), font);
    text.append("\n", hv_mediumWhiteColor(), font);
    text.append("请输入验证码", hv_mediumWhiteColor(), hv_mediumFontOfSize(20));
    ui::ParagraphStyle style;
    style.alignment = ui::TextAlignment::Center;
    style.paragraphSpacing = 10;
    text.setParagraphStyle(style);
    return text;
}

} // namespace

HVBindPhoneSmsView::HVBindPhoneSmsView()
{
    setBackgroundColor(hv_themeBgColor());
    setupUI();
}

void HVBindPhoneSmsView::setupUI()
{
    m_backButton = hvform::backButton([this] { backEvent(); });
    m_titleLabel = hvform::titleLabel("手机换绑");
    m_subTitleLabel = std::make_shared<ui::Label>();
    m_subTitleLabel->setNumberOfLines(2);
    // The subtitle is filled once, at construction, and without a user it shows the prompt with no
    // number. The requests don't depend on it.
    const auto& user = HVGlobal::global().userInfo();
    m_subTitleLabel->setAttributedText(bindSmsSubtitle(user ? user->mobile : std::string()));

    m_codeView = std::make_shared<HVCodeView>(6, HVCodeView::itemClass<HVBoxInputItem>());
    m_codeView->setKeyboardType(ui::KeyboardType::NumberPad);
    m_codeView->setReturnKeyType(ui::ReturnKeyType::Done);
    // The items are reached through their base type, so the cast picks out the boxes that have a
    // label to style; an item of another kind would be skipped.
    for (const auto& item : m_codeView->items()) {
        if (auto box = std::dynamic_pointer_cast<HVBoxInputItem>(item))
            box->label().setFont(ui::Font::boldSystemFont(22));
    }

    m_codeButton = std::make_shared<HVCodeButton>();
    m_codeButton->setTimeOut(60);
    m_codeButton->setTitle("获取验证码");
    m_codeButton->setTitleFont(hv_regularFontOfSize(14));
    m_codeButton->setTitleColor(ui::Color::whiteColor());
    m_codeButton->setTitleColor(hv_themeColor(), ui::ControlState::Selected);
    if (auto image = hv_imageWithColor(hv_themeColor()))
        m_codeButton->setBackgroundImage(*image);
    if (auto image = hv_imageWithColor(ui::Color::clearColor()))
        m_codeButton->setBackgroundImage(*image, ui::ControlState::Selected);
    // Capturing a raw this avoids a cycle, since the page owns the button and the button owns this
    // action. The downcast holds because m_codeButton is created as an HVCodeButton just above.
    m_codeButton->addTouchUpInsideAction([this](ui::Button& sender) { sendSmsRequestWithSender(static_cast<HVCodeButton&>(sender)); });

    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_backButton, m_titleLabel, m_subTitleLabel, m_codeView, m_codeButton })
        addSubview(view);
}

void HVBindPhoneSmsView::didMoveToSuperview()
{
    HVBaseView::didMoveToSuperview();
    // The code view holds its delegate weakly, which needs the page's own
    // shared pointer: there is one once the page is on the panel.
    m_codeView->setDelegate(std::static_pointer_cast<HVBindPhoneSmsView>(shared_from_this()));
}

void HVBindPhoneSmsView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    layoutUI();
}

void HVBindPhoneSmsView::layoutUI()
{
    // The frames run from top to bottom, each placed from the bottom edge of the one before, so
    // the order of these steps matters.
    const double width = bounds().width();
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    hvform::layoutTitle(*m_titleLabel, *m_backButton, width);
    const ui::Size subtitle = m_subTitleLabel->sizeThatFits(ui::Size(width - dp(60), 0));
    m_subTitleLabel->setFrame(
        ui::Rect((width - subtitle.width) / 2, m_backButton->frame().maxY() + dp(20), subtitle.width, subtitle.height));
    // The row leaves dp(30) on each side. Its height is the width of one box: the row less five
    // gaps of dp(10), divided by six. If dp returned its argument unchanged, a page 410 wide would
    // give a row of 350 and a height of (350 - 50) / 6 = 50, so the boxes come out square.
    const double boxes = width - dp(60);
    m_codeView->setFrame(ui::Rect(dp(30), m_subTitleLabel->frame().maxY() + dp(30), boxes, (boxes - dp(5 * 10)) / 6));
    m_codeButton->setFrame(ui::Rect(0.3 * width, m_codeView->frame().maxY() + dp(80), 0.4 * width, dp(46)));
    // The corner height dp(23) is half of the button's dp(46), which makes its short ends fully
    // rounded.
    hv_addRoundedCorners(*m_codeButton, ui::kRectCornerAll, ui::Size(dp(25), dp(23)));
}

void HVBindPhoneSmsView::backEvent()
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}

void HVBindPhoneSmsView::sendSmsRequestWithSender(HVCodeButton& sender)
{
    const auto mobile = boundMobileFor(__func__);
    if (!mobile)
        return;
    // The callback owns both the page and the button, so they still exist when the reply arrives,
    // even if the page has been closed meanwhile.
    auto page = std::static_pointer_cast<HVBindPhoneSmsView>(shared_from_this());
    auto button = std::static_pointer_cast<HVCodeButton>(sender.shared_from_this());
    HVNetworkHelper::requestSmsCodeWithParameters({ { "mobile", *mobile }, { "event", "mobile" } },
        [page, button](bool success, int, const std::string& msg, const nlohmann::json&, const nlohmann::json&) {
            if (!success)
                return;
            HVProgressHUD::hv_showSuccess(msg, HVInterfaceHelper::hv_topVisibleWindow().get());
            // The countdown starts on acceptance and not on the tap, so a refused request doesn't
            // start the wait.
            button->startCountdown();
            page->m_codeView->becomeFirstResponder();
        });
}

// Called with the complete code, so there is no separate confirm button. Editing ends first,
// before the check is sent.
void HVBindPhoneSmsView::codeView(HVCodeView&, const std::string& fullText)
{
    endEditing();
    sendChangeMobileCheckWithSmsCode(fullText);
}

void HVBindPhoneSmsView::sendChangeMobileCheckWithSmsCode(const std::string& smsCode)
{
    const auto mobile = boundMobileFor(__func__);
    if (!mobile)
        return;
    // boundMobileFor returned a number, so the user record exists here and the empty userId is
    // only a guard.
    const auto& user = HVGlobal::global().userInfo();
    const HVParameters parameters = { { "mobile", *mobile }, { "smsCode", smsCode },
        { "userId", user ? user->userId : std::string() } };
    auto page = std::static_pointer_cast<HVBindPhoneSmsView>(shared_from_this());
    HVNetworkHelper::requestChangePhoneSmsCheckWithParameters(parameters,
        [page](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json&) {
            if (!success)
                return;
            auto bind = std::make_shared<HVBindPhoneView>();
            // The style is set before the push so that the page appears with its change title
            // already in place. It makes no difference to what that page sends.
            bind->setStyle(1);
            if (auto controller = HVInterfaceHelper::userController())
                controller->pushView(bind, true);
        });
}
