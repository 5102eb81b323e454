#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/login/HVPasswordMenuView.h"

#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/TextField.h"
#include "os/ui/TextView.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

// The account login page: an account name, its password and the agreement
// tick log in with "v1/Login/accountLogin" (login style 1); a success saves
// the typed password under the typed account. The account field's arrow
// opens the menu of accounts with a saved password, which fills both fields.
// Links lead to SMS-code login, registration and the forgotten password.
// Main thread.
class HVAccountLoginView : public HVBaseView, public HVPasswordMenuViewDelegate {
public:
    HVAccountLoginView();

    const std::shared_ptr<ui::Label>& versionLabel() const { return m_versionLabel; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::TextField>& accountTextField() const { return m_accountTextField; }
    const std::shared_ptr<ui::TextField>& passWordTextField() const { return m_passWordTextField; }
    const std::shared_ptr<ui::Button>& arrowButton() const { return m_arrowButton; }
    const std::shared_ptr<ui::Button>& secureButton() const { return m_secureButton; }
    const std::shared_ptr<ui::Button>& selectButton() const { return m_selectButton; }
    const std::shared_ptr<ui::TextView>& textView() const { return m_textView; }
    const std::shared_ptr<ui::Button>& loginButton() const { return m_loginButton; }
    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    // The saved-account menu, made and added on first use.
    const std::shared_ptr<HVPasswordMenuView>& menuView();

    // Checks the form in screen order and sends the login.
    void sendAccountLoginRequest();
    // The arrow: opens the menu with the saved accounts read afresh, or
    // closes it.
    void arrowButtonEvent();
    // An agreement link: false when the page handled it.
    bool textViewShouldInteractWithURL(const std::string& url);

    void passwordMenuViewDidSelectedAccount(HVPasswordMenuView& menu, const std::string& account) override;
    void passwordMenuViewDidClose(HVPasswordMenuView& menu) override;

    void layoutSubviews() override;

private:
    void setupUI();
    void makeFields();
    void makeLinks();
    // Back and "验证码登录": back to the phone login page it was pushed
    // from, or, as the panel's root, a new phone login page as the root.
    void backToPhoneLogin();
    void handleLoginReply(const nlohmann::json& data, const std::string& account, const std::string& password);

    std::shared_ptr<ui::Label> m_versionLabel;
    std::shared_ptr<ui::ImageView> m_logoImageView;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::TextField> m_accountTextField;
    std::shared_ptr<ui::TextField> m_passWordTextField;
    std::shared_ptr<ui::Button> m_arrowButton;
    std::shared_ptr<ui::Button> m_secureButton;
    std::shared_ptr<ui::Button> m_loginButton;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Button> m_phoneLoginButton;
    std::shared_ptr<ui::Button> m_registerButton;
    std::shared_ptr<ui::Button> m_forgetButton;
    std::shared_ptr<ui::View> m_line1;
    std::shared_ptr<ui::View> m_line2;
    std::shared_ptr<ui::Button> m_selectButton;
    std::shared_ptr<ui::TextView> m_textView;
    std::shared_ptr<HVPasswordMenuView> m_menuView;
};
