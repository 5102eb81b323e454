/*
 * Collects a name and an ID card number, sends them for checking and moves on once they pass.
 * submitButtonEvent() leads to sendRealNameRequestWithSender(), which validates the fields, closes
 * the sender to taps and sends the request; its success handler updates the shared user record at
 * once and leaves the form 1.5 s later, by a road that depends on the type. A tap on the notice's
 * link goes through textViewShouldInteractWithURL() to showPrivacyView(), which puts an
 * HVRealNamePrivaceView in a popup and gives it a block that dismisses that popup.
 */
#include "platform/account/HVRealNameView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVLoginRoute.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVString.h"
#include "platform/core/HVUnicode.h"
#include "platform/core/HVViewLayers.h"
#include "platform/usercenter/HVUserController.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/PopupPresenter.h"
#include "os/ui/TextField.h"
#include "os/ui/TextView.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>

namespace {

// Shared by the notice's link and the policy card's button. The divisor is 255.0 because 149 / 255
// in integers would be 0.
const ui::Color kRealNameOrange = ui::Color::rgba(1, 149 / 255.0, 0);

// realNameNotice() both builds its text from these two constants and searches for them, so
// changing the wording here keeps the red part and the link in place.
constexpr const char* kLimitText = "将限制未成年人每日游戏时间、充值等";
constexpr const char* kPolicyLinkText = "《防沉迷政策》";

// Whole characters before a byte offset, counted as the text's links are.
size_t utf16Offset(const std::string& text, size_t byteOffset)
{
    // The offset must fall between characters. Two Chinese characters before it take six bytes in
    // UTF-8 but count as two here.
    return hvLength(std::string_view(text).substr(0, byteOffset));
}

// Composes the whole text first to find the red part and the link, then appends it in three
// pieces: white, red, white. The pieces add up to the same text, so a position found in it also
// holds in the notice.
ui::AttributedString realNameNotice()
{
    const std::string text = std::string("1.姓名、身份证、手机号需同属一人\n2.实名认证通过之后，不可更改，请如实填写。\n3.应国家未成年防沉迷政策要求，")
        + kLimitText + "，详细查看" + kPolicyLinkText + "。";
    const ui::Color white = ui::Color::colorWithWhite(1, 0.8);
    const ui::Font font = hv_regularFontOfSize(10);
    // Both searches give byte offsets. They suit substr() below, but the link's has to go through
    // utf16Offset() before addLink() can use it.
    const size_t limitAt = text.find(kLimitText);
    const size_t linkAt = text.find(kPolicyLinkText);
    ui::AttributedString notice(text.substr(0, limitAt), white, font);
    notice.append(kLimitText, ui::Color::redColor(), font);
    notice.append(text.substr(limitAt + std::string(kLimitText).size()), white, font);
    ui::ParagraphStyle style;
    style.paragraphSpacing = 6;
    notice.setParagraphStyle(style);
    // The "privacy" scheme is what textViewShouldInteractWithURL() looks for; the two must change
    // together.
    notice.addLink("privacy://", utf16Offset(text, linkAt), hvLength(kPolicyLinkText));
    return notice;
}

// The policy card's text: headings in bold 13, their rules in regular 11 and
// the recharge limits in grey 9.
ui::AttributedString privacyPolicyText()
{
    ui::AttributedString text;
    // Appends one piece and, when a style is given, applies it to that piece alone. With
    // std::nullopt for the colour or the style, none is chosen here.
    auto segment = [&text](const std::string& piece, const ui::Font& font, std::optional<ui::Color> color,
                       std::optional<ui::ParagraphStyle> style) {
        // Taken before the append, while the length of the text is still the position where the
        // new piece will start.
        const size_t start = hvLength(text.string());
        text.append(piece, color, font);
        if (style)
            text.setParagraphStyle(*style, start, hvLength(piece));
    };
    ui::ParagraphStyle opening;
    opening.lineSpacing = dp(4);
    opening.paragraphSpacing = dp(10);
    // The rules and the limits stand in under their headings.
    ui::ParagraphStyle rule;
    rule.headIndent = dp(25);
    rule.firstLineHeadIndent = dp(25);
    rule.paragraphSpacing = dp(10);
    ui::ParagraphStyle limits;
    limits.headIndent = dp(25);
    limits.firstLineHeadIndent = dp(25);
    limits.paragraphSpacingBefore = dp(10);
    const ui::Font body = hv_regularFontOfSize(11);
    const ui::Font heading = hv_boldFontOfSize(13);
    segment("为规范网络游戏服务，国家新闻出版署发布《关于防止未成年人沉迷网络游戏的通知》：", body, std::nullopt, opening);
    // Each piece after the first opens with a line break, which ends the paragraph before it and
    // counts towards the new piece's own range.
    segment("\n一、实行网络游戏用户账号实名注册注册制度", heading, std::nullopt, std::nullopt);
    segment("\n严格实名，所有网络游戏用户均须使用有效身份信息方可进行游戏账号注册", body, std::nullopt, rule);
    segment("\n二、严格控制未成年人使用网络游戏时段、时长", heading, std::nullopt, std::nullopt);
    segment("\n仅可在周五、周六、周日和法定节假日每日20时至21时向未成年人提供1小时服务", body, std::nullopt, rule);
    segment("\n三、规范向未成年人提供付费服务", heading, std::nullopt, std::nullopt);
    segment("\n网络游戏企业不得为未满8周岁的用户提供游戏付费服务。\n同一网络游戏企业所提供的游戏付费服务", body,
        std::nullopt, rule);
    segment("\n·8周岁以上未满16周岁的用户单次充值金不词超过50元人民币,每月充值金额累计不得超过200元人民币\n·16周岁以上未满18周岁的用中，单次充值金额不得超过100元人民币，每月充值金额累计不得超过400元人民币",
        hv_regularFontOfSize(9), ui::Color::grayColor(), limits);
    return text;
}

std::string urlScheme(const std::string& url)
{
    const size_t colon = url.find(':');
    return colon == std::string::npos ? std::string() : url.substr(0, colon);
}

// Compares addresses, so another form of the same class doesn't count. Without a user controller
// the answer is false.
bool isTopPanelPage(const HVBaseView& page)
{
    auto controller = HVInterfaceHelper::userController();
    return controller && controller->topView().get() == &page;
}

} // namespace

HVRealNameView::HVRealNameView()
{
    setBackgroundColor(hv_themeBgColor());
    setupUI();
}

void HVRealNameView::setupUI()
{
    m_backButton = hvform::backButton([this] { backEvent(); });
    // The type is still 0 while the constructor runs, so the button starts out visible;
    // setToType() hides it later for the login gate.
    m_backButton->setHidden(m_toType == 1);

    m_titleLabel = hvform::titleLabel("实名认证");

    m_subTitleLabel = std::make_shared<ui::Label>();
    m_subTitleLabel->setText("根据国家法律规定，需要进行实名认证");
    m_subTitleLabel->setFont(hv_regularFontOfSize(12));
    m_subTitleLabel->setTextColor(ui::Color::colorWithWhite(1, 0.8));

    m_realNameTextField = hvform::textField("输入真实姓名", 14);
    m_cardNumberTextField = hvform::textField("输入身份证号码", 14);
    m_realNameTextField->setAccessibilityIdentifier("hv_real_name");
    m_cardNumberTextField->setAccessibilityIdentifier("hv_id_card");

    m_submitButton = std::make_shared<ui::Button>();
    m_submitButton->setTitle("确定提交");
    m_submitButton->setTitleFont(hv_mediumFontOfSize(16));
    m_submitButton->setBackgroundColor(hv_themeColor());
    m_submitButton->setCornerRadius(dp(8));
    m_submitButton->setClipsToBounds(true);
    m_submitButton->addTouchUpInsideAction([this](ui::Button&) { submitButtonEvent(); });

    m_textView = std::make_shared<ui::TextView>();
    m_textView->setEditable(false);
    m_textView->setBackgroundColor(ui::Color::clearColor());
    m_textView->setTintColor(hv_themeColor());
    m_textView->setLinkTextColor(kRealNameOrange);
    m_textView->setAttributedText(realNameNotice());
    // The handler's result tells the text view whether to follow the link itself.
    m_textView->setShouldInteractWithURLHandler(
        [this](ui::TextView&, const std::string& url, const ui::TextRange&) { return textViewShouldInteractWithURL(url); });

    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> { m_backButton,
             m_titleLabel, m_subTitleLabel, m_realNameTextField, m_cardNumberTextField, m_submitButton, m_textView })
        addSubview(view);
}

void HVRealNameView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    layoutUI();
}

void HVRealNameView::layoutUI()
{
    const double width = bounds().width();
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    const ui::Size titleSize = m_titleLabel->sizeThatFits(ui::Size(0, 0));
    m_titleLabel->setFrame(ui::Rect((width - titleSize.width) / 2, m_backButton->frame().midY() - titleSize.height / 2,
        titleSize.width, titleSize.height));
    const ui::Size subSize = m_subTitleLabel->sizeThatFits(ui::Size(0, 0));
    m_subTitleLabel->setFrame(ui::Rect(dp(50), m_titleLabel->frame().maxY() + dp(20), subSize.width, subSize.height));
    // One rectangle is moved down for both fields and the submit button, 50 high with gaps of 10.
    // In dp, a name field at 100 puts the number at 160, the button at 220 and the notice at 220 +
    // 50 + 20 = 290.
    ui::Rect field(dp(50), m_subTitleLabel->frame().maxY() + dp(10), width - dp(100), dp(50));
    m_realNameTextField->setFrame(field);
    field.origin.y = field.maxY() + dp(10);
    m_cardNumberTextField->setFrame(field);
    field.origin.y = field.maxY() + dp(10);
    m_submitButton->setFrame(field);
    // As high as the notice's text needs at that width.
    ui::Rect notice(dp(50), m_submitButton->frame().maxY() + dp(20), width - dp(100), 0);
    // The text wraps to the view's width, so the width has to be set before contentSize() is read;
    // the zero height is only a placeholder for this first pass.
    m_textView->setFrame(notice);
    notice.size.height = m_textView->contentSize().height;
    m_textView->setFrame(notice);
}

void HVRealNameView::submitButtonEvent()
{
    sendRealNameRequestWithSender(*m_submitButton);
}

// Both fields are checked before the sender is closed to taps, so the early returns leave it
// usable and send nothing.
void HVRealNameView::sendRealNameRequestWithSender(ui::View& sender)
{
    // Trimmed first, so a name made only of spaces counts as missing and stray blanks aren't sent.
    const std::string realName = hv_trimmedWhitespaceString(m_realNameTextField->text());
    if (hv_isEmptyString(realName)) {
        HVProgressHUD::hv_showWarn("请填写真实姓名！", HVInterfaceHelper::hv_topVisibleWindow().get());
        return;
    }
    const std::string idCard = hv_trimmedWhitespaceString(m_cardNumberTextField->text());
    if (hv_isEmptyString(idCard)) {
        HVProgressHUD::hv_showWarn("请填写身份证号！", HVInterfaceHelper::hv_topVisibleWindow().get());
        return;
    }
    const auto& user = HVGlobal::global().userInfo();
    HVParameters parameters = { { "userId", user ? user->userId : std::string() }, { "gameId", HVConfigure::gameId().value_or("") },
        { "realName", realName }, { "idCard", idCard } };
    // Closed before the request starts, so a second tap can't send another. Each way out must open
    // it again: the refusal, the error handler and the delayed step after a success.
    sender.setUserInteractionEnabled(false);
    HVProgressHUD::hv_showLoading("认证信息提交中...", HVInterfaceHelper::hv_topVisibleWindow().get());
    // The handlers own the page and the sender, so both still exist when the answer comes, even if
    // the page has been popped meanwhile.
    auto page = std::static_pointer_cast<HVRealNameView>(shared_from_this());
    auto heldSender = sender.shared_from_this();
    HVNetworkHelper::requestRealNameWithParameters(parameters,
        [page, heldSender](bool success, int, const std::string& msg, const nlohmann::json&, const nlohmann::json&) {
            if (!success) {
                heldSender->setUserInteractionEnabled(true);
                return;
            }
            // The button stays closed to taps until the form has moved on:
            // a second check would report the start of play again and take
            // the login road twice.
            HVProgressHUD::hv_hide();
            // Read again rather than reusing the user from above, as the record may have changed
            // or gone while the request was under way.
            if (const auto& current = HVGlobal::global().userInfo()) {
                current->isrealname = true;
                // realType is text: " 1 " is trimmed and read as 1, while blank or non-numeric
                // text gives 0 and skips gameLogin(). This runs at once, ahead of the delayed
                // step.
                if (std::atoll(hv_trimmedWhitespaceString(current->realType).c_str()) == 1)
                    HVLoginRoute::gameLogin();
            }
            HVProgressHUD::hv_showSuccess(msg, HVInterfaceHelper::hv_topVisibleWindow().get());
            // Leaves the success message on screen for 1.5 s before the page changes. The task
            // owns the page and the sender until it has run.
            foundation::RunLoop::main().postAfter(std::chrono::milliseconds(1500), [page, heldSender] {
                // Comes first so that each return below leaves the button usable.
                heldSender->setUserInteractionEnabled(true);
                // The type is read now, not when the form was sent, so a setToType() call in
                // between takes effect. The login gate goes on without the top-page test that
                // follows.
                if (page->toType() == 1) {
                    HVLoginRoute::judgeToWhereView();
                    return;
                }
                // A player who went back meanwhile keeps the page they are on.
                if (!isTopPanelPage(*page))
                    return;
                if (auto controller = HVInterfaceHelper::userController())
                    controller->popViewAnimated(true);
            });
        },
        [heldSender](const HVError&) { heldSender->setUserInteractionEnabled(true); });
}

void HVRealNameView::setToType(int64_t type)
{
    m_toType = type;
    // The constructor has already created the button, so this may be called at any time
    // afterwards, and a later call with another type shows the button again.
    m_backButton->setHidden(type == 1);
}

void HVRealNameView::backEvent()
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}

bool HVRealNameView::textViewShouldInteractWithURL(const std::string& url)
{
    // Returning true leaves the link to the text view; false below means it has been dealt with
    // here.
    if (urlScheme(url) != "privacy")
        return true;
    showPrivacyView();
    return false;
}

void HVRealNameView::showPrivacyView()
{
    auto card = std::make_shared<HVRealNamePrivaceView>();
    const double side = HVInterfaceHelper::hv_deviceWidth();
    // Both sides come from the device width: at 375 with a dp scale of 1 the card is 335 wide and
    // 295 high.
    auto popup = std::make_shared<ui::PopupPresenter>(card, ui::Size(side - dp(40), side - dp(80)));
    // Touching the mask doesn't close the popup, so the player leaves through the card's own
    // button.
    popup->setDismissOnMaskTouched(false);
    popup->setPresentationStyle(ui::PopupPresentationStyle::SlideFromBottom);
    // The popup is given the card and the card keeps the block, so a shared pointer to the popup
    // in that block could tie the two into an ownership cycle and keep both alive.
    std::weak_ptr<ui::PopupPresenter> weakPopup = popup;
    card->setCloseBlock([weakPopup] {
        if (auto shown = weakPopup.lock())
            shown->dismiss();
    });
    // With no visible window nothing is shown, and the card and popup are let go on return.
    if (auto window = HVInterfaceHelper::hv_topVisibleWindow())
        popup->showInView(*window);
}

HVRealNamePrivaceView::HVRealNamePrivaceView()
{
    setBackgroundColor(ui::Color::whiteColor());
    m_confirmButton = std::make_shared<ui::Button>();
    m_confirmButton->setTitle("确定");
    m_confirmButton->setTitleFont(hv_regularFontOfSize(15));
    m_confirmButton->setBackgroundColor(kRealNameOrange);
    // Half of the 46 dp height set in layoutSubviews(), which makes the ends full semicircles;
    // change the two together.
    m_confirmButton->setCornerRadius(dp(23));
    m_confirmButton->setClipsToBounds(true);
    m_confirmButton->addTouchUpInsideAction([this](ui::Button&) { hiddenEvent(); });
    m_textView = std::make_shared<ui::TextView>();
    m_textView->setEditable(false);
    m_textView->setTintColor(hv_themeColor());
    m_textView->setAttributedText(privacyPolicyText());
    addSubview(m_confirmButton);
    addSubview(m_textView);
}

void HVRealNamePrivaceView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const ui::Size size = bounds().size;
    hv_addRoundedCorners(*this, ui::kRectCornerAll, ui::Size(dp(16), dp(16)));
    // Half the card's width with a quarter free on each side, and 56 - 46 = 10 dp left below. It
    // is placed before the text, whose height depends on it.
    m_confirmButton->setFrame(ui::Rect(size.width * 0.25, size.height - dp(56), size.width * 0.5, dp(46)));
    // Starting 20 dp down with a height of the button's top less 30, the text ends 10 dp above the
    // button.
    m_textView->setFrame(ui::Rect(dp(20), dp(20), size.width - dp(40), m_confirmButton->frame().minY() - dp(30)));
}

void HVRealNamePrivaceView::hiddenEvent()
{
    // The block is optional; without one the tap has no effect and the card stays.
    if (m_closeBlock)
        m_closeBlock();
}
