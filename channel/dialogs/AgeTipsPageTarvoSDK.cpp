/*
 * Shows the age-rating tips in a web view with one button below it and tells the caller when the
 * user is done. The init method builds the panel, starts loading the address and wires the button;
 * the show method then puts the finished page over a parent. A tap runs agreeBtTarvoSDKClicked,
 * which dismisses the page and calls the stored block on the way.
 */
#include "channel/dialogs/AgeTipsPageTarvoSDK.h"

#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/dialogs/TarvoSDKPanel.h"

#include "os/foundation/SystemLog.h"
#include "os/foundation/UrlEncoding.h"
#include "os/ui/Button.h"
#include "os/ui/ScrollView.h"
#include "os/ui/WebView.h"

std::string AgeTipsPageTarvoSDK::encodedAddress(const std::string& address)
{
    return foundation::percentEncodedForUrlQuery(address);
}

std::shared_ptr<AgeTipsPageTarvoSDK> AgeTipsPageTarvoSDK::initAgeTipsPageTarvoSDKWithParams(const std::string& contentUrl,
    Block success)
{
    foundation::systemLog("TarvoSDK TarvoSDK contentUrl ^^^ " + contentUrl);
    auto page = std::make_shared<AgeTipsPageTarvoSDK>();
    page->successTarvoSDK = std::move(success);
    page->TarvoSDKAgeFitalertView = tarvosdkpanel::addPanel(*page);
    ui::View& panel = *page->TarvoSDKAgeFitalertView;

    // Filled in before the web view is made, because it is handed over in the constructor.
    ui::WebViewConfiguration configuration;
    configuration.javaScriptEnabled = true;
    configuration.javaScriptCanOpenWindowsAutomatically = true;
    // The web view spans x 10 to 310 and y 10 to 280, so it ends exactly where the button's
    // 40-point strip begins.
    page->myViewTarvoSDK = std::make_shared<ui::WebView>(ui::Rect(10, 10, 300, 270), configuration);
    ui::WebView& web = *page->myViewTarvoSDK;
    web.setUserInteractionEnabled(true);
    web.scrollView()->setBounces(false);
    web.scrollView()->setBackgroundColor(ui::Color::colorWithWhite(0.5));
    web.setOpaque(false);
    web.setContentInsetAdjustmentBehavior(ui::ContentInsetAdjustment::Never);
    panel.addSubview(page->myViewTarvoSDK);
    web.loadRequest(encodedAddress(contentUrl));

    // The button belongs to the page's own panel, so a strong pointer in its action would keep the
    // page alive for good.
    std::weak_ptr<AgeTipsPageTarvoSDK> weak = page;
    tarvosdkpanel::addButton(panel, ui::Rect(0, 280, 320, 40), tarvoSDKStr("TarvoSDKiknown"), tarvosdkpanel::orangeFace(),
        ui::Color::whiteColor(), ui::kRectCornerBottomLeft | ui::kRectCornerBottomRight, [weak] {
            if (auto self = weak.lock())
                self->agreeBtTarvoSDKClicked();
        });
    return page;
}

void AgeTipsPageTarvoSDK::showAgeTipsPageTarvoSDK(const std::shared_ptr<ui::View>& parent)
{
    TarvoSDKAgeFitparent = parent;
    tarvosdkpanel::showOver(*this, parent);
}

void AgeTipsPageTarvoSDK::agreeBtTarvoSDKClicked()
{
    dismissAgeTipsPageTarvoSDK();
}

void AgeTipsPageTarvoSDK::dismissAgeTipsPageTarvoSDK()
{
    // The block runs while the page is still in its superview, and removal follows. This pointer
    // keeps the page alive throughout, even if the last outside owner lets go on the way.
    auto self = shared_from_this();
    if (successTarvoSDK)
        successTarvoSDK(nullptr);
    removeFromSuperview();
}
