#pragma once

#include "platform/login/HVAgreementAlertView.h"

#include "os/ui/ViewController.h"

#include <functional>
#include <memory>

// The root of the panel window on the first launch: the agreement alert,
// a square centred over the game, which stays visible around it. The entry
// sets the accept block before the controller is shown. Main thread.
class HVAgreementController : public ui::ViewController {
public:
    HVAgreementController() = default;

    const std::function<void()>& acceptBlock() const { return m_acceptBlock; }
    void setAcceptBlock(std::function<void()> block) { m_acceptBlock = std::move(block); }

    // Made on first use; its accept block calls this controller's while the
    // controller lives.
    const std::shared_ptr<HVAgreementAlertView>& alertView();

    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const override { return true; }
    bool prefersStatusBarHidden() const override { return true; }

protected:
    void viewDidLoad() override;

private:
    void setupAlertView();

    std::shared_ptr<HVAgreementAlertView> m_alertView;
    std::function<void()> m_acceptBlock;
};
