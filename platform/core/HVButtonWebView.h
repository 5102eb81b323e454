#pragma once

#include "platform/core/HVWebView.h"

#include "os/ui/View.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
}

// An overlay with a title, an SDK web page and a wide "我知道了" button that
// fades the overlay out and removes it. The title shows the page's title
// while no title of its own is set. Made with initWithURL. Main thread.
class HVButtonWebView : public ui::View, public HVWebViewDelegate {
public:
    static constexpr double kFadeDuration = 0.33;

    explicit HVButtonWebView(const ui::Rect& frame = {});
    // A new overlay loading the address (percent-encoded for a query).
    static std::shared_ptr<HVButtonWebView> initWithURL(const std::string& url, const ui::Rect& frame = {});

    const std::string& title() const { return m_title.title(); }
    void setTitle(const std::string& title) { m_title.setTitle(title); }

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_title.label(); }
    const std::shared_ptr<HVWebView>& webView() const { return m_webView; }

    void webViewTitle(HVWebView&, const std::string& title) override { m_title.pageTitleChanged(title); }
    // The button's action.
    void backEvent();

protected:
    void layoutSubviews() override;

private:
    HVWebPageTitle m_title { *this };
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<HVWebView> m_webView;
};
