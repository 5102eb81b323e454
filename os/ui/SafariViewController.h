#pragma once

#include "os/ui/ViewController.h"

#include <string>

namespace ui {

// The in-app browser page, in the manner of the platform's Safari view
// controller: present it from a controller with a URL. It loads nothing
// here; it shows the address under a Done button that dismisses it
// (accessibility identifier "SafariDoneButton"), and writes a "safari-page"
// transcript line with the URL when it appears. Main thread.
class SafariViewController : public ViewController {
public:
    explicit SafariViewController(std::string url);

    const std::string& url() const { return m_url; }

protected:
    void loadView() override;
    void viewDidAppear(bool animated) override;

private:
    std::string m_url;
};

} // namespace ui
