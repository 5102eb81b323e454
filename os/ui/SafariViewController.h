#pragma once

#include "os/ui/Color.h"
#include "os/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

class Button;
class Label;
class WebView;

// The title of the dismiss button: "Done", "Close" or "Cancel".
enum class SafariDismissButtonStyle { Done, Close, Cancel };

// The in-app browser page, in the manner of the platform's Safari view
// controller: present it from a controller with a URL. Its bar shows the
// address of the page shown beside a Done button that dismisses it
// (accessibility identifier "SafariDoneButton"); below the bar a web view
// loads the URL when the page first appears, and the page's own links
// navigate within it, those that ask for a new window too. It writes a "safari-page" transcript line with the URL
// when it appears. Main thread.
class SafariViewController : public ViewController {
public:
    explicit SafariViewController(std::string url);

    const std::string& url() const { return m_url; }

    // The colour of the page's controls (the dismiss button's title); a
    // system blue without one.
    void setPreferredControlTintColor(std::optional<Color> color);
    void setDismissButtonStyle(SafariDismissButtonStyle style);
    SafariDismissButtonStyle dismissButtonStyle() const { return m_dismissStyle; }
    // The web view that shows the page (after the view is loaded).
    const std::shared_ptr<WebView>& webView() const { return m_webView; }

protected:
    void loadView() override;
    void viewDidAppear(bool animated) override;

private:
    void styleDismissButton();

    std::string m_url;
    std::optional<Color> m_controlTint;
    SafariDismissButtonStyle m_dismissStyle = SafariDismissButtonStyle::Done;
    std::shared_ptr<Button> m_dismissButton;
    std::shared_ptr<Label> m_address;
    std::shared_ptr<WebView> m_webView;
    bool m_loaded = false;
};

} // namespace ui
