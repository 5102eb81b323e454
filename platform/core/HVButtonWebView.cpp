/*
 * Stacks a title strip, the web page and the closing button, and hands page title changes to
 * m_title. The page is loaded by initWithURL, not by the constructor.
 */
#include "platform/core/HVButtonWebView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"

#include "os/ui/Animation.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"

HVButtonWebView::HVButtonWebView(const ui::Rect& frame)
    : ui::View(frame)
{
    setBackgroundColor(hv_themeBgColor());
    m_backButton = std::make_shared<ui::Button>();
    m_backButton->setTitle("我知道了");
    m_backButton->setTitleFont(hv_mediumFontOfSize(15));
    m_backButton->setBackgroundColor(hv_themeColor());
    m_backButton->setCornerRadius(dp(8));
    m_backButton->setClipsToBounds(true);
    m_backButton->setAccessibilityIdentifier("hv_web_known");
    m_backButton->addTouchUpInsideAction([this](ui::Button&) { backEvent(); });
    m_webView = std::make_shared<HVWebView>();
    addSubview(m_backButton);
    addSubview(titleLabel());
    addSubview(m_webView);
}

std::shared_ptr<HVButtonWebView> HVButtonWebView::initWithURL(const std::string& url, const ui::Rect& frame)
{
    auto view = std::make_shared<HVButtonWebView>(frame);
    // Needs the finished shared_ptr, so it cannot move into the constructor; it is set before the
    // load so that the page's title is not missed.
    view->m_webView->setDelegate(view);
    view->m_webView->loadRequest(hv_webPageRequest(url));
    return view;
}

void HVButtonWebView::layoutSubviews()
{
    const double width = bounds().width();
    const double height = bounds().height();
    m_backButton->setFrame(ui::Rect(dp(30), height - dp(50), width - dp(60), dp(40)));
    titleLabel()->sizeToFit();
    titleLabel()->setCenter(ui::Point(width / 2, dp(35)));
    // In a view dp(600) high the page spans 70 to 540 and the button 550 to 590, leaving 10 on
    // either side of the button.
    m_webView->setFrame(ui::Rect(0, dp(70), width, height - dp(130)));
}

void HVButtonWebView::backEvent()
{
    // The blocks hold the overlay strongly, so it lives until the fade has ended and it is
    // removed.
    auto self = shared_from_this();
    ui::animate(kFadeDuration, [self] { self->setAlpha(0); }, [self](bool) { self->removeFromSuperview(); });
}
