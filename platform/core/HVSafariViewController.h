#pragma once

#include "platform/core/HVPageDialogs.h"

#include "os/ui/SafariViewController.h"

#include <memory>
#include <string>
#include <vector>

// The SDK's in-app browser for pages that leave the SDK's look (trade pages,
// adverts, downloads): portrait only, the theme colour on its controls and
// a close-style dismiss button. A page's alert() and confirm() show over the
// browser as on the SDK's other web views, and the page waits for the
// player's answer; a browser closed with one up ends it as the backdrop
// would (a confirm answers NO), as does the page's end under one. Callers present it from the panel's view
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
    void viewDidDisappear(bool animated) override;

private:
    // Shows the page's dialogs over the browser while it is on screen.
    void showPageDialogs();
    // What the browser shows them over; none while it is off screen.
    std::shared_ptr<ui::View> dialogHost();
    // Closes the dialogs still up, answering as their backdrop does.
    void endPageDialogs();

    // The ends of the dialogs shown since the browser last went away.
    std::vector<HVPageDialogs::End> m_pageDialogs;
};
