/*
 * Takes one placed order through its outside pay channel and turns whatever comes back into one
 * form of message for the owner. setPuller() stores the order, fills in the texts and posts
 * startPay(), which picks the channel by the puller's concrete type together with its pay type.
 * The plug's callbacks, the web view's return link and the two buttons all end in report(), so the
 * back block has to be set by then. A success code is not passed on as paid: it only asks the
 * owner to check the order's status.
 */
#include "platform/pay/HVPayWaitPageView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVSDKResource.h"
#include "platform/pay/HVPayPlug.h"
#include "platform/pay/HVPayPuller.h"
#include "platform/usercenter/HVUserController.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/UrlEncoding.h"
#include "os/foundation/UrlSession.h"
#include "os/ui/Application.h"
#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/WebView.h"
#include "os/ui/Window.h"

namespace {

constexpr const char* kPayWaitCheckMessage = "需查询订单支付状态";

// Types 4 and 5, voucher and platform coin, fall to the default: they have no outside channel
// here, so the title stays blank.
std::string payWaitChannelName(int64_t payType)
{
    switch (payType) {
    case 0:
        return "支付宝支付";
    case 1:
        return "微信支付";
    case 3:
        return "银联支付";
    default:
        return "";
    }
}

std::string payWaitScheme(const std::string& url)
{
    const size_t colon = url.find(':');
    return colon == std::string::npos ? std::string() : url.substr(0, colon);
}

} // namespace

HVPayWaitPageView::HVPayWaitPageView()
{
    setBackgroundColor(hv_themeBgColor());
    // shared_from_this() cannot be used inside a constructor, so both button closures hold a plain
    // this. Both buttons lead to back(), because a tap on either says nothing certain about the
    // payment.
    m_backButton = hvform::backButton([this] { back(); });

    m_titleLabel = hvform::titleLabel("");

    m_logoImageView = std::make_shared<ui::ImageView>();
    m_logoImageView->setContentMode(ui::ContentMode::ScaleToFill);
    m_logoImageView->setImage(hv_imagePathForResource("logo"));

    m_tipLabel = std::make_shared<ui::Label>();
    m_tipLabel->setNumberOfLines(2);
    m_tipLabel->setTextAlignment(ui::TextAlignment::Center);

    m_confirmButton = std::make_shared<ui::Button>();
    m_confirmButton->setTitle("支付完成");
    m_confirmButton->setTitleFont(hv_mediumFontOfSize(16));
    m_confirmButton->setBackgroundColor(hv_themeColor());
    m_confirmButton->setCornerRadius(dp(8));
    m_confirmButton->setClipsToBounds(true);
    m_confirmButton->addTouchUpInsideAction([this](ui::Button&) { back(); });

    addSubview(m_backButton);
    addSubview(m_titleLabel);
    addSubview(m_logoImageView);
    addSubview(m_tipLabel);
    addSubview(m_confirmButton);
}

// The page must already be owned by a shared_ptr, or shared_from_this() throws. A null puller is
// accepted: the texts lose the channel name and the posted start does nothing. Every call posts a
// start of its own, so set the puller once per page.
void HVPayWaitPageView::setPuller(std::shared_ptr<HVPayPuller> puller)
{
    m_puller = std::move(puller);
    const std::string channel = m_puller ? payWaitChannelName(m_puller->payType) : std::string();
    m_titleLabel->setText(channel);
    m_tipLabel->setAttributedText(ui::AttributedString("请在" + channel + "中进行支付\n支付完成请点击支付完成按钮或返回",
        hv_mediumWhiteColor(), hv_mediumFontOfSize(16)));
    // The title and tip frames are measured from their texts, so new texts need a new layout pass.
    setNeedsLayout();

    // The owner sets the back block and pushes the page before the start.
    auto page = std::static_pointer_cast<HVPayWaitPageView>(shared_from_this());
    // The closure holds the page strongly, so the payment still starts if the page is closed
    // within the half second.
    foundation::RunLoop::main().postAfter(std::chrono::milliseconds(500), [page] { page->startPay(); });
}

void HVPayWaitPageView::report(bool check, int64_t code, const std::string& message)
{
    // Without a back block the result is dropped. The puller goes along so that the owner knows
    // which order is meant.
    if (m_backBlock)
        m_backBlock(check, m_puller, code, message);
}

void HVPayWaitPageView::reportCheck()
{
    report(true, 100, kPayWaitCheckMessage);
}

// A channel starts only when the puller's class and its payType agree. An HVAliPayPuller with
// payType 1, for example, matches no branch and nothing starts.
void HVPayWaitPageView::startPay()
{
    if (!m_puller)
        return;
    std::weak_ptr<HVPayWaitPageView> weakPage = std::static_pointer_cast<HVPayWaitPageView>(shared_from_this());
    HVPayPlug& plug = HVPayPlug::payPlug();
    if (auto alipay = std::dynamic_pointer_cast<HVAliPayPuller>(m_puller); alipay && m_puller->payType == 0) {
        plug.aliPayWithPayParam(
            alipay->aliPay,
            [weakPage](int64_t code) {
                // Other codes arriving here are ignored, and the page stays open until the player
                // taps a button.
                if (auto page = weakPage.lock(); page && code == 1101)
                    page->reportCheck();
            },
            [weakPage](int64_t code) {
                // 1103 becomes the owner's code 3, cancelled; every other code becomes 2, failed.
                if (auto page = weakPage.lock())
                    page->report(false, code == 1103 ? 3 : 2, code == 1103 ? "支付取消" : "支付失败");
            });
    } else if (auto wechat = std::dynamic_pointer_cast<HVWeChatPayPuller>(m_puller); wechat && m_puller->payType == 1) {
        foundation::UrlRequest request;
        // Escapes already in the address are kept as they are.
        request.url = foundation::percentEncodedForUrlQuery(wechat->weChatPay);
        request.timeout = std::chrono::seconds(10);
        request.setValue("Referer", HVConfigure::wxPayH5Refer() + "://");
        // The web view is made once and reused if the payment starts again. Its delegate holds the
        // page weakly, since the page owns the view and a strong hold would keep both alive for
        // good.
        if (!m_webView) {
            // The frame is empty and layoutSubviews() gives it no other, so the pay page loads
            // without being seen.
            m_webView = std::make_shared<ui::WebView>(ui::Rect());
            ui::WebNavigationDelegate delegate;
            delegate.decidePolicyForNavigationAction = [weakPage](const std::string& url) {
                auto page = weakPage.lock();
                if (!page)
                    return ui::NavigationPolicy::Allow;
                // The marker may stand anywhere in the address. It closes this page just like the
                // back button, and the navigation itself is cancelled.
                if (url.find("backtohome") != std::string::npos) {
                    page->back();
                    return ui::NavigationPolicy::Cancel;
                }
                // The pay page opens WeChat through a "weixin" link, which a web view cannot load
                // itself, so it is handed to the system, or the player is told that the client is
                // not installed.
                const std::string scheme = payWaitScheme(url);
                if (scheme != "https" && scheme != "http" && scheme == "weixin") {
                    ui::Application& application = ui::Application::shared();
                    if (application.canOpenURL(url))
                        application.openURL(url, {});
                    else
                        HVProgressHUD::hv_showWarn("请先安装微信客户端", HVInterfaceHelper::hv_topVisibleWindow().get());
                }
                return ui::NavigationPolicy::Allow;
            };
            m_webView->setNavigationDelegate(std::move(delegate));
            addSubview(m_webView);
        }
        m_webView->loadRequest(request);
        // Held strongly: a return from WeChat after the page closed still
        // reaches the owner.
        auto page = weakPage.lock();
        // The code is ignored: coming back from WeChat does not tell whether the player paid, so
        // only a status check is asked for.
        plug.wePayInWebViewReferHandler([page](int64_t) { page->reportCheck(); });
    } else if (auto unionPay = std::dynamic_pointer_cast<HVUnionPayPuller>(m_puller); unionPay && m_puller->payType == 3) {
        plug.unionPayWithPayTN(
            unionPay->unionPay,
            [weakPage](int64_t code) {
                if (auto page = weakPage.lock(); page && code == 2101)
                    page->reportCheck();
            },
            [weakPage](int64_t code) {
                auto page = weakPage.lock();
                if (!page)
                    return;
                // 2103 is reported as 3 and 2102 as 2; an unknown code also counts as failed but
                // carries its own message.
                if (code == 2103)
                    page->report(false, 3, "支付取消");
                else if (code == 2102)
                    page->report(false, 2, "支付失败");
                else
                    page->report(false, 2, "支付失败-未知错误");
            });
    }
}

void HVPayWaitPageView::back()
{
    // Kept alive through the pop, which may drop the navigator's hold.
    auto self = shared_from_this();
    // The pop comes before the report, so that a page the owner opens in answer is not the one
    // popped. Without a navigator only the report is made.
    if (auto navigator = HVInterfaceHelper::userController())
        navigator->popViewAnimated(true);
    reportCheck();
}

// Each frame is placed from the one above it, so the order of these steps matters. With dp(1)
// equal to 1 the back button spans 20 to 50, a 20-high title is centred on 35, the logo spans 65
// to 125, a 40-high tip 145 to 185, and the confirm button starts at 225.
void HVPayWaitPageView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    const double width = bounds().size.width;
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    const ui::Size title = m_titleLabel->sizeThatFits(ui::Size(0, 0));
    m_titleLabel->setFrame(
        ui::Rect((width - title.width) / 2, m_backButton->frame().midY() - title.height / 2, title.width, title.height));
    m_logoImageView->setFrame(ui::Rect((width - dp(60)) / 2, m_titleLabel->frame().maxY() + dp(20), dp(60), dp(60)));
    const ui::Size tip = m_tipLabel->sizeThatFits(ui::Size(width - dp(40), 0));
    m_tipLabel->setFrame(ui::Rect((width - tip.width) / 2, m_logoImageView->frame().maxY() + dp(20), tip.width, tip.height));
    m_confirmButton->setFrame(ui::Rect(dp(50), m_tipLabel->frame().maxY() + dp(40), width - dp(100), dp(50)));
}
