#pragma once

#include "platform/core/HVCodeViewItem.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/Label.h"

#include <memory>

// The dark rounded box of the phone-binding code view: the text in the
// regular font of design size 14, centred, and a blinking cursor bar in the
// theme colour while the box is active (toggled every 0.5 s on the main run
// loop). Make it with std::make_shared. Main thread.
class HVBoxInputItem : public HVCodeViewItem {
public:
    HVBoxInputItem();
    ~HVBoxInputItem() override;

    ui::Label& label() { return *m_label; }
    ui::View& twinkle_line() { return *m_twinkleLine; }
    // The cursor's timer while the box is active, else null.
    const std::shared_ptr<foundation::Timer>& timer() const { return m_timer; }

    void setActivated(bool activated) override;
    void setText(const std::string& text) override;
    // Stops the cursor's timer.
    void destroy() override;
    void layoutSubviews() override;

private:
    void blink();

    std::shared_ptr<ui::Label> m_label = std::make_shared<ui::Label>();
    std::shared_ptr<ui::View> m_twinkleLine = std::make_shared<ui::View>();
    std::shared_ptr<foundation::Timer> m_timer;
};
