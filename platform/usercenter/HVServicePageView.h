#pragma once

#include "platform/core/HVBaseView.h"

#include "os/ui/Button.h"

#include <memory>

// The customer-service page, pushed by the panel's service button. Its back
// button pops it; its content (the service channels) is still to come. Main
// thread.
class HVServicePageView : public HVBaseView {
public:
    HVServicePageView();

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }

private:
    std::shared_ptr<ui::Button> m_backButton;
};
