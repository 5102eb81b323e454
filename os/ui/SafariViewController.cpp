/*
 * Builds the browser page and fills it in two steps: loadView lays out the bar below the top safe
 * area with the web view under it, and the first viewDidAppear sends the request. Both style
 * setters store their value and then restyle the button, so they work before or after the view is
 * loaded.
 */
#include "os/ui/SafariViewController.h"

#include "os/foundation/Transcript.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"
#include "os/ui/WebView.h"

#include <utility>

namespace ui {

SafariViewController::SafariViewController(std::string url)
    : m_url(std::move(url))
{
}

void SafariViewController::loadView()
{
    const Rect screen = Screen::mainScreen().bounds();
    const double top = Screen::mainScreen().safeAreaInsets().top;
    auto page = std::make_shared<View>(screen);
    page->setBackgroundColor(Color::whiteColor());
    m_dismissButton = std::make_shared<Button>(Rect(8, top + 4, 60, 36));
    m_dismissButton->setAccessibilityIdentifier("SafariDoneButton");
    m_dismissButton->addTouchUpInsideAction([this](Button&) { dismissViewController(true); });
    styleDismissButton();
    page->addSubview(m_dismissButton);
    // Starts 8 points after the button (8 + 60 + 8 = 76) and leaves 8 at the right edge: on a
    // screen 812 wide it is 728 wide and ends at 804.
    m_address = std::make_shared<Label>(Rect(76, top + 4, screen.width() - 84, 36));
    m_address->setText(m_url);
    m_address->setFont(Font::systemFont(13));
    m_address->setTextColor(Color::colorWithWhite(0.3));
    page->addSubview(m_address);
    const double barBottom = top + 44;
    m_webView = std::make_shared<WebView>(Rect(0, barBottom, screen.width(), screen.height() - barBottom));
    WebNavigationDelegate delegate;
    delegate.didFinishNavigation = [this](const std::string& url) { m_address->setText(url); };
    m_webView->setNavigationDelegate(std::move(delegate));
    // A link or script that asks for a new window (target="_blank",
    // window.open) opens its page here, as the page's own links do. The
    // page's view may outlive this controller.
    WebUIDelegate pages;
    // Held weakly because the web view itself is given this delegate, and a strong pointer could
    // keep it alive for good.
    pages.createWebViewForNavigation = [shown = std::weak_ptr<WebView>(m_webView)](const std::string&) {
        return shown.lock();
    };
    m_webView->setUIDelegate(std::move(pages));
    page->addSubview(m_webView);
    setView(page);
}

void SafariViewController::setPreferredControlTintColor(std::optional<Color> color)
{
    m_controlTint = color;
    styleDismissButton();
}

void SafariViewController::setDismissButtonStyle(SafariDismissButtonStyle style)
{
    m_dismissStyle = style;
    styleDismissButton();
}

void SafariViewController::styleDismissButton()
{
    // Before loadView there is no button yet; loadView calls this again and applies the stored
    // values.
    if (!m_dismissButton)
        return;
    // Indexed by the enum's value, so the order must match SafariDismissButtonStyle.
    static const char* const kTitles[] = { "Done", "Close", "Cancel" };
    m_dismissButton->setTitle(kTitles[static_cast<int>(m_dismissStyle)]);
    m_dismissButton->setTitleColor(m_controlTint.value_or(Color::rgba(0, 122 / 255.0, 1)));
}

void SafariViewController::viewDidAppear(bool)
{
    foundation::Transcript::shared().record("safari-page", { { "url", m_url } });
    // A later appearance must not reload, or the user would lose the page reached through links.
    if (!m_loaded && m_webView) {
        m_loaded = true;
        m_webView->loadRequest(m_url);
    }
}

} // namespace ui
