/*
 * Shows the notice of a new game version and leads the player either to the download or on to a
 * login page. setUpdateInfo keeps the record, fills the texts and picks the size and margin of the
 * "暂不更新" button, which layoutSubviews then uses to place the lower half of the page. The update
 * button checks the link and asks once more before opening it. The other button marks the update
 * as postponed and gets its next page from the function given to setLoginPageMaker, which
 * therefore has to be set beforehand.
 */
#include "platform/login/HVGameUpdateView.h"

#include "platform/core/HVAlertHelper.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVSDKResource.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/Application.h"
#include "os/ui/AttributedString.h"
#include "os/ui/Window.h"

namespace {

// One maker shared by every update page. As a static inside a function it is built on first use,
// so it can be set at any time, even during static initialization; the reference lets the setter
// assign to it.
HVGameUpdateView::LoginPageMaker& loginPageMaker()
{
    static HVGameUpdateView::LoginPageMaker maker;
    return maker;
}

// "<caption><value>": the caption in orange, the value in light white.
ui::AttributedString captioned(const std::string& caption, const std::string& value)
{
    const ui::Font font = hv_regularFontOfSize(13);
    ui::AttributedString text(caption, ui::Color::orangeColor(), font);
    text.append(value, hv_LightWhiteColor(), font);
    return text;
}

void styleButton(ui::Button& button, const std::string& title, const ui::Color& background)
{
    button.setTitle(title);
    button.setTitleFont(hv_mediumFontOfSize(16));
    button.setBackgroundColor(background);
    button.setCornerRadius(dp(8));
    button.setClipsToBounds(true);
}

} // namespace

void HVGameUpdateView::setLoginPageMaker(LoginPageMaker maker)
{
    loginPageMaker() = std::move(maker);
}

HVGameUpdateView::HVGameUpdateView()
    : HVGameUpdateView(ui::Rect())
{
}

HVGameUpdateView::HVGameUpdateView(const ui::Rect& frame)
    : HVBaseView(frame)
{
    setBackgroundColor(hv_themeBgColor());
    setupUI();
}

void HVGameUpdateView::setupUI()
{
    if (auto rocket = hv_imagePathForResource("update_rocket")) {
        const ui::Size size = rocket->size();
        // Enlarged by half, so 40 x 60 becomes 60 x 90. layoutSubviews takes the icon's size from
        // its frame, which is why the view is fitted to the image here.
        m_updateIconImageView->setImage(hv_imageResizeTo(*rocket, ui::Size(size.width * 1.5, size.height * 1.5)));
        m_updateIconImageView->sizeToFit();
    }
    m_titleLabel->setText("游戏更新");
    m_titleLabel->setFont(hv_mediumFontOfSize(15));
    m_titleLabel->setTextColor(hv_themeColor());
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    styleButton(*m_updateButton, "立即更新", hv_themeColor());
    m_updateButton->addTouchUpInsideAction([this](ui::Button&) { updateButtonEvent(); });
    styleButton(*m_laterButton, "暂不更新", ui::Color::lightGrayColor());
    m_laterButton->addTouchUpInsideAction([this](ui::Button&) { laterButtonEvent(); });
    m_textView->setBackgroundColor(ui::Color::clearColor());
    m_textView->setEditable(false);

    addSubview(m_updateIconImageView);
    addSubview(m_titleLabel);
    addSubview(m_updateTypeLabel);
    addSubview(m_versionLabel);
    addSubview(m_updateButton);
    addSubview(m_laterButton);
    addSubview(m_textView);
}

void HVGameUpdateView::setUpdateInfo(const HVGameUpdateInfo& info)
{
    m_updateInfo = info;
    m_updateTypeLabel->setAttributedText(captioned("更新类型：", info.status == 2 ? "非强制更新" : "强制更新"));
    m_versionLabel->setAttributedText(captioned("更新版本：", info.version));
    ui::AttributedString notes(info.updateInfo, hv_mediumWhiteColor(), hv_regularFontOfSize(12));
    ui::ParagraphStyle style;
    style.lineSpacing = 4;
    notes.setParagraphStyle(style);
    m_textView->setAttributedText(notes);
    // A forced update has no way on but the update itself.
    const bool forced = info.status == 1;
    // Both values are in design points and are scaled with dp() during layout. A height of 0 makes
    // the hidden button take no room, so the update button moves down into its place.
    m_laterButtonHeight = forced ? 0 : 50;
    m_laterButtonBottom = forced ? 10 : 20;
    m_laterButton->setHidden(forced);
    // The new texts and button values change no frame by themselves; only the next layout pass
    // reads them.
    setNeedsLayout();
}

void HVGameUpdateView::layoutSubviews()
{
    const ui::Size page = bounds().size;
    const ui::Size icon = m_updateIconImageView->frame().size;
    m_updateIconImageView->setFrame(
        ui::Rect((page.width - icon.width) / 2, (page.height - icon.height) / 2, icon.width, icon.height));

    // Each label is fitted to its text before its size is read, and each one below starts from the
    // lower edge of the one above, so this order has to stay.
    m_titleLabel->sizeToFit();
    const ui::Size title = m_titleLabel->frame().size;
    m_titleLabel->setFrame(ui::Rect((page.width - title.width) / 2, dp(16), title.width, title.height));
    m_updateTypeLabel->sizeToFit();
    m_updateTypeLabel->setFrame(ui::Rect(dp(20), m_titleLabel->frame().maxY() + dp(20),
        m_updateTypeLabel->frame().size.width, m_updateTypeLabel->frame().size.height));
    m_versionLabel->sizeToFit();
    m_versionLabel->setFrame(ui::Rect(dp(20), m_updateTypeLabel->frame().maxY() + dp(10),
        m_versionLabel->frame().size.width, m_versionLabel->frame().size.height));

    const double buttonLeft = dp(50);
    // Right edge minus left edge: a page 400 wide gives 350 - 50 = 300 with dp() taken as 1:1.
    const double buttonWidth = page.width + dp(-50) - buttonLeft;
    const double laterHeight = dp(m_laterButtonHeight);
    // The buttons are placed from the bottom up. For a page 300 high and dp() taken as 1:1, an
    // optional update puts this one at 300 - 20 - 50 = 230 and the update button at 230 - 10 - 50
    // = 170; a forced one gives 290 and 230.
    const double laterTop = page.height + dp(-m_laterButtonBottom) - laterHeight;
    m_laterButton->setFrame(ui::Rect(buttonLeft, laterTop, buttonWidth, laterHeight));
    const double updateTop = laterTop + dp(-10) - dp(50);
    m_updateButton->setFrame(ui::Rect(buttonLeft, updateTop, buttonWidth, dp(50)));

    const double notesTop = m_versionLabel->frame().maxY() + dp(20);
    const double notesBottom = updateTop + dp(-20);
    // The notes get whatever height is left between the version line and the update button. With
    // the version line ending at 90 and the update button at 170, they run from 110 to 150.
    m_textView->setFrame(ui::Rect(dp(30), notesTop, page.width + dp(-30) - dp(30), notesBottom - notesTop));
}

void HVGameUpdateView::backEvent()
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}

void HVGameUpdateView::updateButtonEvent()
{
    auto window = HVInterfaceHelper::hv_topVisibleWindow();
    // A missing link and one the system cannot open end in the same warning, before any alert is
    // made.
    if (m_updateInfo.downUrl.empty() || !ui::Application::shared().canOpenURL(m_updateInfo.downUrl)) {
        HVProgressHUD::hv_showWarn("下载链接无效", window.get());
        return;
    }
    // Copied so that the alert's action depends neither on this page still existing nor on its
    // update record staying the same.
    const std::string url = m_updateInfo.downUrl;
    auto alert = HVAlertHelper::alertWithTitle("游戏更新",
        "由于苹果系统限制，超过100M的文件可能无法在4G环境下安装，建议使用Wifi或者个人热点进行更新下载", "等会",
        "立即更新", nullptr, [url](ui::PopupPresenter& popup) {
            // Dismissed before the link opens, so the alert is not left waiting when the player
            // comes back to the game.
            popup.dismiss();
            ui::Application::shared().openURL(url);
        });
    // With no visible window the alert is not shown, and the link is not opened.
    if (window)
        alert->showInView(*window);
}

void HVGameUpdateView::downGame()
{
    // Goes straight to the link, without the check and the alert of updateButtonEvent.
    ui::Application::shared().openURL(m_updateInfo.downUrl);
}

void HVGameUpdateView::laterButtonEvent()
{
    auto controller = HVInterfaceHelper::userController();
    if (!controller)
        return;
    // Only for this run: the next launch asks again.
    controller->setIsLaterUpdate(true);
    const HVLoginState state = HVGlobal::global().loginState();
    // The two comparisons together form the condition, as || binds tighter than ?:. A player in
    // either state gets the auto-login page; any other state, a login still being requested
    // included, leads to the account login page.
    const LoginPage next
        = state == HVLoginStateInGame || state == HVLoginStateVerified ? LoginPage::AutoLogin : LoginPage::AccountLogin;
    if (const auto& maker = loginPageMaker()) {
        // Without a maker, or when it returns null, the current page stays on the panel, though
        // the update already counts as postponed.
        if (auto page = maker(next))
            controller->setRootView(std::move(page), true);
    }
}
