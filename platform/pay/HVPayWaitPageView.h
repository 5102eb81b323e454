#pragma once

#include "platform/core/HVBaseView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
class WebView;
}

struct HVPayPuller;

// The panel page on screen while the player pays an order in Alipay, WeChat
// or UnionPay. Half a second after the puller is set it starts the payment
// through the pay plug (WeChat: the H5 pay page in a hidden web view), then
// reports every result, tap and WeChat return through the back block:
// check true with code 100 asks the owner for an order-status check, check
// false gives a final code (2 failed, 3 cancelled). Main thread.
class HVPayWaitPageView : public HVBaseView {
public:
    using BackBlock = std::function<void(bool check, const std::shared_ptr<HVPayPuller>& puller, int64_t code,
        const std::string& message)>;

    HVPayWaitPageView();

    bool isOnShowPage() const override { return true; }

    const std::shared_ptr<HVPayPuller>& puller() const { return m_puller; }
    // Sets the texts for the pay type and starts the payment 0.5 s later.
    void setPuller(std::shared_ptr<HVPayPuller> puller);
    void setBackBlock(BackBlock block) { m_backBlock = std::move(block); }

    // Closes the page, then asks for a status check.
    void back();

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::ImageView>& logoImageView() const { return m_logoImageView; }
    const std::shared_ptr<ui::Label>& tipLabel() const { return m_tipLabel; }
    const std::shared_ptr<ui::Button>& confirmButton() const { return m_confirmButton; }
    // Made at the WeChat start; none before.
    const std::shared_ptr<ui::WebView>& webView() const { return m_webView; }

    void layoutSubviews() override;

private:
    void startPay();
    void report(bool check, int64_t code, const std::string& message);
    void reportCheck();

    std::shared_ptr<HVPayPuller> m_puller;
    BackBlock m_backBlock;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::ImageView> m_logoImageView;
    std::shared_ptr<ui::Label> m_tipLabel;
    std::shared_ptr<ui::Button> m_confirmButton;
    std::shared_ptr<ui::WebView> m_webView;
};
