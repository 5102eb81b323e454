#pragma once

#include "os/ui/SafariViewController.h"

#include <memory>
#include <string>

// The SDK's in-app browser for pages that leave the SDK's look (trade pages,
// adverts, downloads): portrait only, the theme colour on its controls and
// a close-style dismiss button. Callers present it from the panel's view
// controller. Main thread.
class HVSafariViewController : public ui::SafariViewController {
public:
    // The address is percent-encoded for a URL query first.
    explicit HVSafariViewController(const std::string& url);
    static std::shared_ptr<HVSafariViewController> initWithURL(const std::string& url)
    {
        return std::make_shared<HVSafariViewController>(url);
    }

    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const override { return false; }
    // The orientation it asks to be presented in: portrait.
    unsigned preferredInterfaceOrientationForPresentation() const;

protected:
    void viewDidLoad() override;
};
