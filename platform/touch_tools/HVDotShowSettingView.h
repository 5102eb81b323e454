#pragma once

#include "os/ui/View.h"

#include <cstdint>
#include <memory>

namespace ui {
class Button;
class Label;
class Switch;
}

class HVDotShowSettingView;

// Told of the dot display card's changes; both optional.
class HVDotShowSettingViewDelegate {
public:
    virtual ~HVDotShowSettingViewDelegate() = default;
    virtual void dotShowSettingView(HVDotShowSettingView&, int64_t /*selectedIndex*/) { }
    virtual void dotShowSettingViewDotShow(HVDotShowSettingView&, bool /*dotShow*/) { }
};

// The dot display card: the switch "触点显示" and, while it is on, the
// choices "运行触点" (1) and "所有触点" (2), built from the shared record's
// touch. Main thread.
class HVDotShowSettingView : public ui::View {
public:
    HVDotShowSettingView();

    // Not owned; the owner outlives the card.
    void setDelegate(HVDotShowSettingViewDelegate* delegate) { m_delegate = delegate; }
    int64_t selectedIndex() const { return m_selectedIndex; }
    const std::shared_ptr<ui::Switch>& showSwitch() const { return m_showSwitch; }
    const std::shared_ptr<ui::Button>& runShowButton() const { return m_runShowButton; }
    const std::shared_ptr<ui::Button>& allShowButton() const { return m_allShowButton; }
    // The controls can be switched off while there is nothing to change.
    void setControlsEnabled(bool enabled);

    void showSwitchEvent();
    void showButtonEvent(ui::Button& button);

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Button> makeChoice(const char* title, int tag);

    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Switch> m_showSwitch;
    std::shared_ptr<ui::Button> m_runShowButton;
    std::shared_ptr<ui::Button> m_allShowButton;
    HVDotShowSettingViewDelegate* m_delegate = nullptr;
    int64_t m_selectedIndex = 0;
};
