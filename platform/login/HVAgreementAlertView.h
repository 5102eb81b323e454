#pragma once

#include "platform/usercenter/HVBackWebView.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/TextView.h"
#include "os/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The privacy-agreement alert of the first launch: a black square with the
// title, the text naming the four agreements (each a link) and the buttons
// "拒绝" and "同意". Agreeing runs the accept block once and then remembers
// the acceptance; refusing fades the app out and quits. A link flips the
// alert over to the agreement's web page, whose back button flips it back.
// Main thread; made as a shared object.
class HVAgreementAlertView : public ui::View, public HVBackWebViewDelegate {
public:
    // The user default that remembers the acceptance ("1" once agreed).
    static constexpr const char* kAgreementKey = "hovanesdk.agreement";

    HVAgreementAlertView();
    explicit HVAgreementAlertView(const ui::Rect& frame);

    const std::function<void()>& acceptBlock() const { return m_acceptBlock; }
    void setAcceptBlock(std::function<void()> block) { m_acceptBlock = std::move(block); }

    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::TextView>& textView() const { return m_textView; }
    const std::shared_ptr<ui::Button>& rejectButton() const { return m_rejectButton; }
    const std::shared_ptr<ui::Button>& acceptButton() const { return m_acceptButton; }

    // The agreement page a link of the text leads to: the platform's page for
    // the link's scheme and the game; none for a link it does not know.
    static std::optional<std::string> agreementAddress(const std::string& link);

    // The agreement page shown over the alert; null while none is.
    const std::shared_ptr<HVBackWebView>& agreementPage() const { return m_agreementPage; }
    // Back from the agreement page: flips back to the alert.
    void webViewDidTapBack(HVBackWebView& page) override;

    void layoutSubviews() override;

private:
    void constructViewHierarchy();
    void rejectButtonEvent();
    void acceptButtonEvent();
    bool shouldInteractWithURL(const std::string& url);

    std::shared_ptr<ui::Label> m_titleLabel = std::make_shared<ui::Label>();
    std::shared_ptr<ui::TextView> m_textView = std::make_shared<ui::TextView>();
    std::shared_ptr<ui::Button> m_rejectButton = std::make_shared<ui::Button>();
    std::shared_ptr<ui::Button> m_acceptButton = std::make_shared<ui::Button>();
    std::function<void()> m_acceptBlock;
    std::shared_ptr<HVBackWebView> m_agreementPage;
    // Set by the first answer: agreeing starts the login once, and refusing
    // fades out once; later taps on either button do nothing.
    bool m_answered = false;
};
