/*
 * Shows the agreement text with tappable links and turns the player's answer into either the
 * accept block or the app's exit. One table, kLinks, drives both directions: it places the links
 * in the text and later maps a tapped link's scheme back to a web address. That page is laid over
 * the alert as a subview, with the alert as its delegate, until its back button removes it. Both
 * buttons share one answered flag, so the first effective answer decides.
 */
#include "platform/login/HVAgreementAlertView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVUserDefault.h"

#include "os/ui/Animation.h"
#include "os/ui/Application.h"
#include "os/ui/AttributedString.h"
#include "os/ui/Transition.h"
#include "os/ui/Window.h"

#include <array>

namespace {

constexpr double kFadeOutDuration = 0.6;
constexpr double kFlipDuration = 0.5;

constexpr const char* kText = "欢迎下载游戏，我们非常重视个人信息和隐私保护。在使用游戏前，请详细阅读并同意 "
                              "《第三方信息共享清单》和《儿童隐私保护协议》及《用户隐私协议》和《用户注册协议》。"
                              "为了给您提供良好的游戏体验，我们会向您申请部分必要的敏感权限。您可选择同意或拒绝"
                              "本相应权限的申请，如果您选择拒绝可能会导致游戏中部分功能体验异常。";

// One row ties a phrase of the text to its page. Schemes must differ between rows, as the lookup
// takes the first match.
struct AgreementLink {
    const char* title;  // where the link sits in the text
    const char* scheme; // the link is "<scheme>://"
    const char* path;   // the page under the platform API's base
};

// Each title must appear in kText character for character, brackets included, so the two are
// edited together. Each path already carries a "?" query, which lets the game id be appended with
// "&".
constexpr std::array<AgreementLink, 4> kLinks = { {
    { "《第三方信息共享清单》", "thirdList", "v1/Agreement/index?type=thirdInfo" },
    { "《儿童隐私保护协议》", "child", "v1/Agreement/index?type=childPrivacy" },
    { "《用户隐私协议》", "user", "v1/Agreement/index?type=userPrivacy" },
    { "《用户注册协议》", "userRegister", "v1/Agreement/index?type=userRegister" },
} };

// The number of UTF-16 units in UTF-8 text, as links are placed.
size_t utf16UnitCount(std::string_view text)
{
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length of the sequence: "a" (0x61) is 1 byte, "《" (0xE3) is 3
        // and an emoji starting with 0xF0 is 4. Only 4-byte characters need a surrogate pair,
        // hence two units. This relies on valid UTF-8, since continuation bytes are not checked.
        const size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += bytes == 4 ? 2 : 1;
        i += bytes;
    }
    return units;
}

ui::AttributedString agreementText()
{
    ui::AttributedString text(kText, hv_LightWhiteColor(), hv_lightFontOfSize(14));
    ui::ParagraphStyle style;
    style.alignment = ui::TextAlignment::Natural;
    style.paragraphSpacing = dp(4);
    text.setParagraphStyle(style);
    const std::string_view whole(kText);
    for (const auto& link : kLinks) {
        // find gives a byte offset, while the link range is counted in UTF-16 units. The first
        // title starts at byte 115, after 38 three-byte characters and a space, which makes unit
        // 39; its own 33 bytes are 11 units.
        const size_t at = whole.find(link.title);
        text.addLink(std::string(link.scheme) + "://", utf16UnitCount(whole.substr(0, at)), utf16UnitCount(link.title));
    }
    return text;
}

void styleButton(ui::Button& button, const std::string& title, const ui::Color& background, const ui::Color& text)
{
    button.setBackgroundColor(background);
    button.setTitle(title);
    button.setTitleColor(text);
    button.setTitleFont(hv_mediumFontOfSize(16));
    button.setCornerRadius(dp(8));
}

} // namespace

HVAgreementAlertView::HVAgreementAlertView()
    : HVAgreementAlertView(ui::Rect())
{
}

HVAgreementAlertView::HVAgreementAlertView(const ui::Rect& frame)
    : ui::View(frame)
{
    m_titleLabel->setText("个人信息保护协议");
    m_titleLabel->setFont(ui::Font::boldSystemFont(16));
    m_titleLabel->setTextColor(hv_LightWhiteColor());
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);

    m_textView->setBackgroundColor(ui::Color::clearColor());
    m_textView->setEditable(false);
    m_textView->setAttributedText(agreementText());
    m_textView->setLinkTextColor(hv_themeColor());
    // The handlers capture this because shared_from_this cannot be used while the constructor
    // runs.
    m_textView->setShouldInteractWithURLHandler(
        [this](ui::TextView&, const std::string& url, const ui::TextRange&) { return shouldInteractWithURL(url); });

    styleButton(*m_rejectButton, "拒绝", ui::Color::colorWithWhite(1, 0.2), hv_LightWhiteColor());
    m_rejectButton->addTouchUpInsideAction([this](ui::Button&) { rejectButtonEvent(); });
    styleButton(*m_acceptButton, "同意", hv_themeColor(), ui::Color::whiteColor());
    m_acceptButton->addTouchUpInsideAction([this](ui::Button&) { acceptButtonEvent(); });

    constructViewHierarchy();
}

void HVAgreementAlertView::constructViewHierarchy()
{
    addSubview(m_titleLabel);
    addSubview(m_textView);
    addSubview(m_rejectButton);
    addSubview(m_acceptButton);
}

void HVAgreementAlertView::layoutSubviews()
{
    const ui::Size size = bounds().size;
    m_titleLabel->sizeToFit();
    const ui::Size title = m_titleLabel->frame().size;
    m_titleLabel->setFrame(ui::Rect((size.width - title.width) / 2, dp(20), title.width, title.height));
    const double textTop = dp(20) + title.height;
    // The text begins right below the title and stops 76 dp above the bottom, 16 dp clear of the
    // buttons, whose top is at 60 dp.
    m_textView->setFrame(ui::Rect(dp(20), textTop, size.width - 2 * dp(20), size.height - dp(76) - textTop));
    // Assumes an alert 80 dp narrower than the device: 130 is those 80, two 20 dp margins and a 10
    // dp gap. On a 390 dp device the alert is 310 wide and the buttons are 130 each, at 20 to 150
    // and 160 to 290.
    const double buttonWidth = (HVInterfaceHelper::hv_deviceWidth() - dp(130)) / 2;
    const double buttonTop = size.height - dp(20) - dp(40);
    m_rejectButton->setFrame(ui::Rect(dp(20), buttonTop, buttonWidth, dp(40)));
    m_acceptButton->setFrame(ui::Rect(size.width - dp(20) - buttonWidth, buttonTop, buttonWidth, dp(40)));
}

void HVAgreementAlertView::rejectButtonEvent()
{
    if (m_answered)
        return;
    // Set before the fade starts, so a tap on accept during the 0.6 s cannot start a login in an
    // app that is about to quit.
    m_answered = true;
    // Nothing is stored: the next launch asks again.
    auto keyWindow = HVInterfaceHelper::hv_keyWindow();
    ui::animate(
        kFadeOutDuration,
        [this, keyWindow] {
            setAlpha(0);
            if (keyWindow)
                keyWindow->setAlpha(0);
        },
        [](bool) { ui::Application::shared().terminate(1); });
}

void HVAgreementAlertView::acceptButtonEvent()
{
    // Without a block the tap is ignored and the flag stays clear, so refusing still works, as
    // does accepting once a block is set.
    if (!m_acceptBlock || m_answered)
        return;
    // Each run of the block starts a login view: it runs once, and the
    // alert then waits for that view to replace it.
    m_answered = true;
    m_acceptBlock();
    // Written after the block returns, so code run by the block still reads the key's earlier
    // value.
    HVUserDefault::hv_setObject("1", kAgreementKey);
}

std::optional<std::string> HVAgreementAlertView::agreementAddress(const std::string& link)
{
    const size_t colon = link.find("://");
    if (colon == std::string::npos)
        return std::nullopt;
    const std::string scheme = link.substr(0, colon);
    for (const auto& known : kLinks) {
        if (scheme == known.scheme)
            return HVNetworkHelper::baseUrl() + known.path + "&gameId=" + HVConfigure::gameId().value_or("");
    }
    return std::nullopt;
}

bool HVAgreementAlertView::shouldInteractWithURL(const std::string& url)
{
    if (url.find("://") == std::string::npos)
        return true;
    const auto address = agreementAddress(url);
    // Every link of the text is one of the four agreements.
    if (!address)
        return false;
    auto page = HVBackWebView::initWithURL(*address);
    // shared_from_this throws std::bad_weak_ptr unless a shared_ptr owns the alert.
    page->setDelegate(std::static_pointer_cast<HVAgreementAlertView>(shared_from_this()));
    page->setFrame(bounds());
    page->setBackgroundColor(ui::Color::blackColor());
    page->backButton()->setBackgroundColor(ui::Color::clearColor());
    if (m_agreementPage)
        m_agreementPage->removeFromSuperview();
    m_agreementPage = page;
    addSubview(page);
    ui::beginTransition(*this, { ui::TransitionType::Flip, ui::TransitionEdge::FromRight, kFlipDuration });
    return false;
}

void HVAgreementAlertView::webViewDidTapBack(HVBackWebView& page)
{
    ui::beginTransition(*this, { ui::TransitionType::Flip, ui::TransitionEdge::FromLeft, kFlipDuration });
    page.removeFromSuperview();
    // Only the page currently remembered clears the member, so a late tap from a replaced page
    // leaves the newer one in place. The reset may release the last owner, so the page must not be
    // used after it.
    if (m_agreementPage.get() == &page)
        m_agreementPage.reset();
}
