#include "platform/core/HVSafariViewController.h"

#include "platform/core/HVColor.h"

#include "os/foundation/UrlEncoding.h"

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
}
