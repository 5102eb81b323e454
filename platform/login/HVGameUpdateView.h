#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/core/HVGameUpdateInfo.h"

#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/TextView.h"

#include <functional>
#include <memory>

// The page the panel shows instead of a login page while a new game version
// is out: the update type, the version and the notes, a button that opens
// the download address and, for an optional update, "暂不更新", which goes
// on to the login pages. Main thread.
class HVGameUpdateView : public HVBaseView {
public:
    // The login pages "暂不更新" leads to. They are made by the entry, which
    // installs the maker; without one the page only remembers the choice.
    enum class LoginPage { AutoLogin, AccountLogin };
    using LoginPageMaker = std::function<std::shared_ptr<HVBaseView>(LoginPage page)>;
    static void setLoginPageMaker(LoginPageMaker maker);

    HVGameUpdateView();
    explicit HVGameUpdateView(const ui::Rect& frame);

    const HVGameUpdateInfo& updateInfo() const { return m_updateInfo; }
    // Fills the page; status 1 (forced) takes the later button away.
    void setUpdateInfo(const HVGameUpdateInfo& info);

    // A tap beside the page never closes the panel.
    bool isOnShowPage() const override { return true; }

    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& updateTypeLabel() const { return m_updateTypeLabel; }
    const std::shared_ptr<ui::Label>& versionLabel() const { return m_versionLabel; }
    const std::shared_ptr<ui::TextView>& textView() const { return m_textView; }
    const std::shared_ptr<ui::Button>& updateButton() const { return m_updateButton; }
    const std::shared_ptr<ui::Button>& laterButton() const { return m_laterButton; }

    void backEvent();
    void updateButtonEvent();
    void laterButtonEvent();
    // Asks the system to open the download address.
    void downGame();

    void layoutSubviews() override;

private:
    void setupUI();

    HVGameUpdateInfo m_updateInfo;
    std::shared_ptr<ui::ImageView> m_updateIconImageView = std::make_shared<ui::ImageView>();
    std::shared_ptr<ui::Label> m_titleLabel = std::make_shared<ui::Label>();
    std::shared_ptr<ui::Label> m_updateTypeLabel = std::make_shared<ui::Label>();
    std::shared_ptr<ui::Label> m_versionLabel = std::make_shared<ui::Label>();
    std::shared_ptr<ui::Button> m_updateButton = std::make_shared<ui::Button>();
    std::shared_ptr<ui::Button> m_laterButton = std::make_shared<ui::Button>();
    std::shared_ptr<ui::TextView> m_textView = std::make_shared<ui::TextView>();
    // The later button's height and its distance from the page bottom.
    double m_laterButtonHeight = 50;
    double m_laterButtonBottom = 20;
};
