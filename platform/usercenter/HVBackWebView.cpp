/*
 * Wraps a web view in a panel page with a round back button and a title. initWithURL connects the
 * page to its web view and starts the load; titles reported by the web view go to the title
 * holder, which owns the label.
 */
#include "platform/usercenter/HVBackWebView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"

HVBackWebView::HVBackWebView(const ui::Rect& frame)
    : HVBaseView(frame)
{
    setBackgroundColor(hv_themeBgColor());
    m_backButton = std::make_shared<ui::Button>(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    if (auto image = hv_imagePathForResource("arrow_back"))
        m_backButton->setImage(*image);
    m_backButton->setBackgroundColor(hv_mediumDarkBgColor());
    // Half of the button's side of 30, which makes it a circle.
    m_backButton->setCornerRadius(dp(15));
    m_backButton->setClipsToBounds(true);
    m_backButton->setAccessibilityIdentifier("hv_web_back");
    m_backButton->addTouchUpInsideAction([this](ui::Button&) { backEvent(); });
    m_webView = std::make_shared<HVWebView>();
    addSubview(m_backButton);
    addSubview(titleLabel());
    addSubview(m_webView);
}

std::shared_ptr<HVBackWebView> HVBackWebView::initWithURL(const std::string& url)
{
    auto page = std::make_shared<HVBackWebView>();
    // Done here and not in the constructor, where no shared pointer to the page exists yet. It
    // comes before the load so that the page is listening when the first title arrives.
    page->m_webView->setDelegate(page);
    page->m_webView->loadRequest(hv_webPageRequest(url));
    return page;
}

void HVBackWebView::layoutSubviews()
{
    const double width = bounds().width();
    const double backBottom = m_backButton->frame().maxY();
    titleLabel()->sizeToFit();
    titleLabel()->setCenter(ui::Point(width / 2, m_backButton->center().y));
    // With a scale of 1 the button ends at 50, so the web view starts at 70 and a page 600 high
    // leaves it 530.
    m_webView->setFrame(ui::Rect(0, backBottom + dp(20), width, bounds().height() - backBottom - dp(20)));
}

void HVBackWebView::backEvent()
{
    // The delegate is held weakly: one that has been destroyed counts as not set, and the button
    // pops the page again.
    if (auto delegate = m_delegate.lock()) {
        delegate->webViewDidTapBack(*this);
        return;
    }
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}
