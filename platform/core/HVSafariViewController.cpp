#include "platform/core/HVSafariViewController.h"

#include "platform/core/HVColor.h"

#include "os/foundation/UrlEncoding.h"
#include "os/ui/WebView.h"

#include <utility>

HVSafariViewController::HVSafariViewController(const std::string& url)
    : ui::SafariViewController(foundation::percentEncodedForUrlQuery(url))
{
}

unsigned HVSafariViewController::supportedInterfaceOrientations() const
{
    return ui::kInterfaceOrientationMaskPortrait;
}

unsigned HVSafariViewController::preferredInterfaceOrientationForPresentation() const
{
    // UIKit's number for portrait.
    return 1;
}

void HVSafariViewController::viewDidLoad()
{
    ui::SafariViewController::viewDidLoad();
    setPreferredControlTintColor(hv_themeColor());
    setDismissButtonStyle(ui::SafariDismissButtonStyle::Close);
    showPageDialogs();
}

void HVSafariViewController::showPageDialogs()
{
    // The web view lives in this controller's view, but a caller may hold it
    // longer: the dialogs then have no host and end at once.
    std::weak_ptr<ui::ViewController> self = weak_from_this();
    const auto browser = [self] { return std::static_pointer_cast<HVSafariViewController>(self.lock()); };
    // The browser's own answers (a new window's page loads in it) stay.
    ui::WebUIDelegate dialogs = webView()->uiDelegate();
    dialogs.runJavaScriptAlertPanel = [browser](const std::string& message, std::function<void()> completion) {
        auto shown = browser();
        auto end = HVPageDialogs::runAlert(shown ? shown->dialogHost() : nullptr, message, std::move(completion));
        if (shown)
            shown->m_pageDialogs.push_back(std::move(end));
    };
    dialogs.runJavaScriptConfirmPanel = [browser](const std::string& message, std::function<void(bool)> completion) {
        auto shown = browser();
        auto end = HVPageDialogs::runConfirm(shown ? shown->dialogHost() : nullptr, message, std::move(completion));
        if (shown)
            shown->m_pageDialogs.push_back(std::move(end));
    };
    dialogs.closePageDialogs = [browser] {
        if (auto shown = browser())
            shown->endPageDialogs();
    };
    webView()->setUIDelegate(std::move(dialogs));
}

std::shared_ptr<ui::View> HVSafariViewController::dialogHost()
{
    const std::shared_ptr<ui::View>& page = view();
    return page->window() ? page : nullptr;
}

void HVSafariViewController::viewDidDisappear(bool animated)
{
    ui::SafariViewController::viewDidDisappear(animated);
    // The page stays blocked until its dialog ends; with the browser gone no
    // one could answer it.
    endPageDialogs();
}

void HVSafariViewController::endPageDialogs()
{
    const auto open = std::exchange(m_pageDialogs, {});
    for (const auto& end : open)
        end();
}
