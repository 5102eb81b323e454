#pragma once

#include "os/ui/StackView.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class Button;
}

class HVSegmentView;

// Hears the tab bar's selection changes. Main thread.
class HVSegmentViewDelegate {
public:
    virtual ~HVSegmentViewDelegate() = default;
    virtual void segmentViewDidSelectedAtIndex(HVSegmentView& segmentView, int64_t index) = 0;
};

// The main panel's tab bar: four image buttons ("main_chat", "main_gift",
// "main_coin", "main_user"), tagged 0 to 3, sharing the bar's length. The
// selected tab stands on the theme colour, the others on the bar's dark
// ground. Main thread.
class HVSegmentView : public ui::StackView {
public:
    static constexpr int64_t kTabCount = 4;

    // A new bar along the axis with tab 0 selected; the caller sets the
    // delegate.
    static std::shared_ptr<HVSegmentView> segmentViewLayoutConstraintAxis(ui::LayoutAxis axis);

    // Held weakly; the owner of the bar outlives it.
    HVSegmentViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(HVSegmentViewDelegate* delegate) { m_delegate = delegate; }

    int64_t segmentIndex() const { return m_segmentIndex; }
    // Selects a tab from code; the delegate hears of it only when the
    // selected button changes.
    void setSegmentIndex(int64_t index);
    // The buttons' touch-up-inside action: a tap on the selected tab does
    // nothing.
    void buttonEvent(ui::Button& button);
    // Shows the text as the badge of the tab when its integer value is above
    // 0 (above 99 it reads "99+"), else hides the badge. An index outside
    // the tabs is ignored.
    void setBage(const std::string& text, int64_t index);

    const std::shared_ptr<ui::Button>& lastButton() const { return m_lastButton; }
    std::shared_ptr<ui::Button> buttonAtIndex(int64_t index) const;

    void layoutSubviews() override;

private:
    HVSegmentViewDelegate* m_delegate = nullptr;
    int64_t m_segmentIndex = 0;
    std::shared_ptr<ui::Button> m_lastButton;
};
