/*
 * Builds the tab bar and keeps one button selected. The factory creates the buttons in index
 * order, and each button's tag is its index, which links taps, selection and badges. A tap goes
 * through buttonEvent to setSegmentIndex, which moves the selected state from m_lastButton to the
 * new button and then tells the delegate. The dark ground is a plain subview, resized on each
 * layout pass.
 */
#include "platform/usercenter/HVSegmentView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVSDKResource.h"

#include "os/ui/Button.h"
#include "os/ui/ViewDecorations.h"

#include <cstdlib>

namespace {

constexpr const char* kSegmentImages[HVSegmentView::kTabCount] = { "main_chat", "main_gift", "main_coin", "main_user" };

// The bar's dark ground, kept as large as the bar behind the buttons.
class HVSegmentBackgroundView : public ui::View { };

std::shared_ptr<ui::Button> makeSegmentButton(int64_t index)
{
    auto button = std::make_shared<ui::Button>();
    button->setTag(static_cast<int>(index));
    button->setAccessibilityIdentifier(std::string("hv_tab_") + std::to_string(index));
    if (auto image = hv_imagePathForResource(kSegmentImages[index])) {
        button->setImage(*image, ui::ControlState::Normal);
        button->setImage(*image, ui::ControlState::Selected);
    }
    if (auto selected = hv_imageWithColor(hv_colorWithHexString("#FAAF3B")))
        button->setBackgroundImage(*selected, ui::ControlState::Selected);
    if (auto clear = hv_imageWithColor(ui::Color::clearColor()))
        button->setBackgroundImage(*clear, ui::ControlState::Normal);
    // Tab 0 must start selected here: the factory makes it m_lastButton, so its setSegmentIndex(0)
    // returns early and never sets the state.
    button->setSelected(index == 0);
    return button;
}

} // namespace

std::shared_ptr<HVSegmentView> HVSegmentView::segmentViewLayoutConstraintAxis(ui::LayoutAxis axis)
{
    auto segmentView = std::make_shared<HVSegmentView>();
    // The bar owns its buttons and they own their actions, so a strong pointer in the action would
    // form a cycle and keep the bar alive.
    std::weak_ptr<HVSegmentView> weak = segmentView;
    for (int64_t index = 0; index < kTabCount; ++index) {
        auto button = makeSegmentButton(index);
        button->addTouchUpInsideAction([weak](ui::Button& tapped) {
            if (auto self = weak.lock())
                self->buttonEvent(tapped);
        });
        segmentView->addArrangedSubview(button);
    }
    segmentView->setAxis(axis);
    segmentView->setDistribution(ui::StackViewDistribution::FillEqually);

    auto background = std::make_shared<HVSegmentBackgroundView>();
    background->setBackgroundColor(ui::Color(0, 0, 0, 0.9));
    // Added as a plain subview, not an arranged one, so it takes no share of the bar's length and
    // does not shift the positions that buttonAtIndex uses.
    segmentView->addSubview(background);
    segmentView->sendSubviewToBack(background.get());

    segmentView->m_lastButton = segmentView->buttonAtIndex(0);
    segmentView->setSegmentIndex(0);
    return segmentView;
}

std::shared_ptr<ui::Button> HVSegmentView::buttonAtIndex(int64_t index) const
{
    if (index < 0 || index >= static_cast<int64_t>(arrangedSubviews().size()))
        return nullptr;
    return std::dynamic_pointer_cast<ui::Button>(arrangedSubviews()[static_cast<size_t>(index)]);
}

void HVSegmentView::buttonEvent(ui::Button& button)
{
    if (button.tag() == m_segmentIndex)
        return;
    setSegmentIndex(button.tag());
}

void HVSegmentView::setSegmentIndex(int64_t index)
{
    m_segmentIndex = index;
    if (m_lastButton && m_lastButton->tag() == index)
        return;
    auto button = buttonAtIndex(index);
    // An index without a tab selects nothing; the delegate hears nothing.
    if (!button)
        return;
    // The old button is cleared before the new one is set, and the delegate is called last, so it
    // already sees the new index and button when it asks the bar.
    if (m_lastButton)
        m_lastButton->setSelected(false);
    button->setSelected(true);
    m_lastButton = button;
    if (m_delegate)
        m_delegate->segmentViewDidSelectedAtIndex(*this, index);
}

void HVSegmentView::setBage(const std::string& text, int64_t index)
{
    auto button = buttonAtIndex(index);
    if (!button)
        return;
    // strtol reads the leading digits and gives 0 for text without a number. "5" is shown as it
    // is, "150" becomes "99+", while "0", "abc" and an empty text hide the badge.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value <= 0) {
        button->setBadge(ui::Badge { "", {}, true });
        return;
    }
    button->setBadge(ui::Badge { value > 99 ? "99+" : text, ui::Point(dp(-18), dp(30)), false });
}

void HVSegmentView::layoutSubviews()
{
    ui::StackView::layoutSubviews();
    for (const auto& subview : subviews()) {
        // The ground is found by its class, which exists only for this test, so the bar needs no
        // field for it.
        if (dynamic_cast<HVSegmentBackgroundView*>(subview.get()))
            subview->setFrame(bounds());
    }
}
