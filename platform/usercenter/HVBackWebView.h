#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/core/HVWebView.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
}

class HVBackWebView;

// Decides what the back button of an HVBackWebView does.
class HVBackWebViewDelegate {
public:
    virtual ~HVBackWebViewDelegate() = default;
    virtual void webViewDidTapBack(HVBackWebView& page) = 0;
};

// A panel page with a back button, a title and an SDK web page: the
// agreements and rules open in it. The title shows the page's title while no
// title of its own is set. Back pops the panel's top page, unless a delegate
// is set: then the delegate alone decides. Made with initWithURL. Main
// thread.
class HVBackWebView : public HVBaseView, public HVWebViewDelegate {
public:
    explicit HVBackWebView(const ui::Rect& frame = {});
    // A new page loading the address (percent-encoded for a query).
    static std::shared_ptr<HVBackWebView> initWithURL(const std::string& url);

    const std::string& title() const { return m_title.title(); }
    void setTitle(const std::string& title) { m_title.setTitle(title); }
    void setDelegate(std::weak_ptr<HVBackWebViewDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_title.label(); }
    const std::shared_ptr<HVWebView>& webView() const { return m_webView; }

    void webViewTitle(HVWebView&, const std::string& title) override { m_title.pageTitleChanged(title); }
    // The back button's action.
    void backEvent();

protected:
    void layoutSubviews() override;

private:
    HVWebPageTitle m_title { *this };
    std::weak_ptr<HVBackWebViewDelegate> m_delegate;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<HVWebView> m_webView;
};
