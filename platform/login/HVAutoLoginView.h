#pragma once

#include "platform/core/HVBaseView.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <memory>

// The auto-login page: shows the saved account with a loading animation and,
// 2 s after it was made, sends the saved token to "v1/Login/autoLogin". A
// good reply goes on along the login road with the saved account and style;
// a failure or "切换账号" put the phone login page in its place. Without a
// saved token it does that at once, sending nothing. Main thread.
class HVAutoLoginView : public HVBaseView {
public:
    HVAutoLoginView();
    explicit HVAutoLoginView(const ui::Rect& frame);
    ~HVAutoLoginView() override;

    const std::shared_ptr<ui::Label>& accountLabel() const { return m_accountLabel; }
    const std::shared_ptr<ui::ImageView>& loadingImageView() const { return m_loadingImageView; }
    const std::shared_ptr<ui::Button>& switchButton() const { return m_switchButton; }

    // Sends the saved token, but only while this page is still the panel's
    // root; a reply that finds it gone is dropped.
    void autoLoginRequest();
    // Login state 1, the account-switch flag set and the phone login page as
    // the panel's root.
    void goToAccountLogin();

    void layoutSubviews() override;

private:
    void setupUI();
    bool isPanelRoot() const;

    std::shared_ptr<foundation::Timer> m_timer;
    std::shared_ptr<ui::ImageView> m_logoImageView;
    std::shared_ptr<ui::Label> m_accountLabel;
    std::shared_ptr<ui::Label> m_textLabel;
    std::shared_ptr<ui::ImageView> m_loadingImageView;
    std::shared_ptr<ui::Button> m_switchButton;
    std::shared_ptr<ui::Label> m_versionLabel;
};
