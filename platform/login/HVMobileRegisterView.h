#pragma once

#include "platform/core/HVBaseView.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/TextField.h"
#include "os/ui/TextView.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

// The set-password page after an SMS login of a number the platform does
// not know yet: the player chooses a password, ticks the agreement and
// completes the registration with "v1/Login/mobileOneRegister"; on success
// the password goes into the keychain and the new account logs in (style 2,
// as a registration). Main thread.
class HVMobileRegisterView : public HVBaseView {
public:
    HVMobileRegisterView();
    explicit HVMobileRegisterView(const ui::Rect& frame);

    const std::string& mobile() const { return m_mobile; }
    // Stores the number and shows it masked.
    void setMobile(const std::string& mobile);
    const std::string& regToken() const { return m_regToken; }
    void setRegToken(const std::string& token) { m_regToken = token; }

    const std::shared_ptr<ui::Label>& mobileLabel() const { return m_mobileLabel; }
    const std::shared_ptr<ui::TextField>& passwordTextField() const { return m_passwordTextField; }
    const std::shared_ptr<ui::TextField>& confirmPasswordTextField() const { return m_confirmPasswordTextField; }
    const std::shared_ptr<ui::Button>& selectButton() const { return m_selectButton; }
    const std::shared_ptr<ui::TextView>& textView() const { return m_textView; }
    const std::shared_ptr<ui::Button>& submitButton() const { return m_submitButton; }

    // Checks the form and sends the registration. While one is under way,
    // further taps are ignored: two successes would log in twice.
    void sendResetPasswordRequest();
    // The agreement link: false when the page handled it.
    bool textViewShouldInteractWithURL(const std::string& url);

    void layoutSubviews() override;

private:
    void setupUI();
    void registered(const nlohmann::json& data, const std::string& password);

    std::string m_mobile;
    std::string m_regToken;
    bool m_requesting = false;
    std::shared_ptr<ui::TextField> m_passwordTextField;
    std::shared_ptr<ui::TextField> m_confirmPasswordTextField;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_submitButton;
    std::shared_ptr<ui::Label> m_mobileLabel;
    std::shared_ptr<ui::Button> m_selectButton;
    std::shared_ptr<ui::TextView> m_textView;
};
