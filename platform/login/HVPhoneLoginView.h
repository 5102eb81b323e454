#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/core/HVCodeButton.h"

#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/TextField.h"
#include "os/ui/TextView.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

// The phone login page, the panel's default root: a mobile number, an SMS
// code and the agreement tick log in with "v1/Login/mobileOneLogin". A known
// number goes on along the login road with login style 2; a number the
// platform does not know yet opens the set-password page. Main thread.
class HVPhoneLoginView : public HVBaseView {
public:
    HVPhoneLoginView();
    explicit HVPhoneLoginView(const ui::Rect& frame);

    const std::shared_ptr<ui::Label>& versionLabel() const { return m_versionLabel; }
    const std::shared_ptr<ui::ImageView>& logoImageView() const { return m_logoImageView; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::TextField>& phoneTextField() const { return m_phoneTextField; }
    const std::shared_ptr<ui::TextField>& codeTextField() const { return m_codeTextField; }
    const std::shared_ptr<HVCodeButton>& codeButton() const { return m_codeButton; }
    const std::shared_ptr<ui::Button>& selectButton() const { return m_selectButton; }
    const std::shared_ptr<ui::TextView>& textView() const { return m_textView; }
    const std::shared_ptr<ui::Button>& loginButton() const { return m_loginButton; }

    // Asks for an SMS code for the typed number; on success the countdown
    // starts and the code field takes the keyboard.
    void sendSmsRequestWithSender(HVCodeButton& sender);
    // Checks the form in screen order and sends the login.
    void sendPhoneLoginRequest();
    // An agreement link: false when the page handled it.
    bool textViewShouldInteractWithURL(const std::string& url);

    void layoutSubviews() override;

private:
    void setupUI();
    void makeFields();
    void makeLinks();
    void handleLoginReply(const nlohmann::json& data);

    std::shared_ptr<ui::Label> m_versionLabel;
    std::shared_ptr<ui::ImageView> m_logoImageView;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::TextField> m_phoneTextField;
    std::shared_ptr<ui::TextField> m_codeTextField;
    std::shared_ptr<HVCodeButton> m_codeButton;
    std::shared_ptr<ui::Label> m_tipLabel;
    std::shared_ptr<ui::Button> m_selectButton;
    std::shared_ptr<ui::TextView> m_textView;
    std::shared_ptr<ui::Button> m_loginButton;
    std::shared_ptr<ui::Button> m_registerButton;
    std::shared_ptr<ui::View> m_line1;
    std::shared_ptr<ui::Button> m_phoneLoginButton;
    std::shared_ptr<ui::View> m_line2;
    std::shared_ptr<ui::Button> m_forgetButton;
};
