/*
 * Draws three dots of growing size joined by lines and reports which one the player touches. A
 * touch-down goes from the button to the picker, then through the picker's delegate to the
 * surrounding card, which hands the index to its own delegate. Nothing is stored in the shared
 * settings here; they are read once, to mark the starting choice. The selected look changes in a
 * later task on the main queue, after the delegates have returned.
 */
#include "platform/touch_tools/HVDotSizeSettingView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVSDKResource.h"
#include "platform/touch_tools/HVTouchConfig.h"
#include "platform/touch_tools/HVTouchToolMetrics.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"

namespace {

// A button and its label share a tag, the index plus this base: index 2 becomes 102 and is turned
// back by subtracting 100. The base also keeps index 0 above zero, which the label test in
// dotButtonEvent requires.
constexpr int kDotTagBase = 100;
// Ordered from small to big and matched by index with the titles. Layout takes the last side as
// the row's height, so it must stay the largest.
constexpr double kDotSides[3] = { 18, 26, 36 };
constexpr const char* kDotTitles[3] = { "小", "标准", "大" };

// A dot choice: it acts when the finger comes down, not when it lifts.
class HVDotChoiceButton : public ui::Button {
public:
    std::function<void(ui::Button&)> touchDown;

    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override
    {
        // The base class goes first so that the button's normal touch handling still happens. The
        // enabled test is needed because this override does not otherwise stop for a disabled
        // button.
        ui::Button::touchesBegan(touches, event);
        if (isEnabled() && touchDown)
            touchDown(*this);
    }
};

} // namespace

HVContinuousDotView::HVContinuousDotView()
{
    // A value outside 0 to 2 matches no index, and the picker then starts with nothing selected.
    const int64_t current = HVTouchGlobalConfig::shared().touchSize();
    for (int i = 0; i < 3; ++i) {
        auto button = std::make_shared<HVDotChoiceButton>();
        const ui::Size side { dp(kDotSides[i]), dp(kDotSides[i]) };
        if (auto dot = hv_imagePathForResource("touch_dot"))
            button->setImage(*hv_imageResizeTo(*dot, side));
        if (auto selected = hv_imagePathForResource("touch_dot_sel"))
            button->setImage(*hv_imageResizeTo(*selected, side), ui::ControlState::Selected);
        button->setTag(kDotTagBase + i);
        button->setSelected(i == current);
        button->touchDown = [this](ui::Button& touched) { dotButtonEvent(touched); };
        addSubview(button);
        m_buttons[i] = button;

        auto label = std::make_shared<ui::Label>();
        label->setText(kDotTitles[i]);
        label->setFont(hv_regularFontOfSize(11));
        label->setTextColor(i == current ? hv_themeColor() : hv_mediumWhiteColor());
        label->setTag(kDotTagBase + i);
        addSubview(label);
        m_labels[i] = label;
    }
    for (auto& line : m_lines) {
        line = std::make_shared<ui::View>();
        line->setBackgroundColor(ui::Color::colorWithWhite(1, 0.3));
        addSubview(line);
    }
}

void HVContinuousDotView::setChoicesEnabled(bool enabled)
{
    for (const auto& button : m_buttons)
        button->setEnabled(enabled);
}

// The three dots share one horizontal centre line, set by the biggest. In dp, a width of 236 gives
// a middle of 18: the small dot lies at (0, 9), the standard one at (105, 5) and the big one at
// (200, 0).
void HVContinuousDotView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const double width = bounds().size.width;
    const double big = dp(kDotSides[2]);
    const double middle = big / 2;
    m_buttons[2]->setFrame({ width - big, 0, big, big });
    const double standard = dp(kDotSides[1]);
    m_buttons[1]->setFrame({ (width - standard) / 2, middle - standard / 2, standard, standard });
    const double small = dp(kDotSides[0]);
    m_buttons[0]->setFrame({ 0, middle - small / 2, small, small });

    const ui::Size bigLabel = m_labels[2]->sizeThatFits({ width, big });
    // All labels are centred on one line below the biggest dot, not below their own dots, so the
    // titles stay level.
    const double labelMiddle = big + dp(6) + bigLabel.height / 2;
    for (size_t i = 0; i < 3; ++i) {
        const ui::Size size = m_labels[i]->sizeThatFits({ width, big });
        const ui::Rect button = m_buttons[i]->frame();
        m_labels[i]->setFrame({ button.origin.x + (button.size.width - size.width) / 2, labelMiddle - size.height / 2,
            size.width, size.height });
    }
    const double lineHeight = dp(2);
    const ui::Rect s = m_buttons[0]->frame(), m = m_buttons[1]->frame(), b = m_buttons[2]->frame();
    // Each line fills the gap between two neighbouring dots. With the width of 236 above, the
    // first runs from 18 to 105 and the second from 131 to 200; when the dots would overlap, the
    // length is held at 0.
    m_lines[0]->setFrame({ s.origin.x + s.size.width, middle - lineHeight / 2,
        std::max(0.0, m.origin.x - s.origin.x - s.size.width), lineHeight });
    m_lines[1]->setFrame({ m.origin.x + m.size.width, middle - lineHeight / 2,
        std::max(0.0, b.origin.x - m.origin.x - m.size.width), lineHeight });
}

void HVContinuousDotView::dotButtonEvent(ui::Button& button)
{
    if (button.isSelected())
        return;
    const int tag = button.tag();
    m_selectedIndex = tag - kDotTagBase;
    // The looks follow in a later turn of the main queue, after the delegate
    // has been told.
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    // The weak pointer lets the picker be destroyed before the task runs, and the copied tag
    // avoids relying on the button reference by then.
    foundation::RunLoop::main().post([weakSelf, tag] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // Buttons change their selected state and tagged labels their colour, found by the same
        // tag; the joining lines are plain views and match neither case.
        for (const auto& subview : self->subviews()) {
            if (auto choice = std::dynamic_pointer_cast<ui::Button>(subview))
                choice->setSelected(choice->tag() == tag);
            else if (auto label = std::dynamic_pointer_cast<ui::Label>(subview); label && label->tag() > 0)
                label->setTextColor(label->tag() == tag ? hv_themeColor() : hv_mediumWhiteColor());
        }
    });
    if (m_delegate)
        m_delegate->continuousDotView(*this, m_selectedIndex);
}

HVDotSizeSettingView::HVDotSizeSettingView()
{
    m_titleLabel = std::make_shared<ui::Label>();
    ui::AttributedString title("触点大小", hv_LightWhiteColor(), hv_mediumFontOfSize(15));
    title.append("(仅生效于连点功能)", hv_mediumWhiteColor(), hv_regularFontOfSize(11));
    m_titleLabel->setAttributedText(title);
    addSubview(m_titleLabel);
    m_dotView = std::make_shared<HVContinuousDotView>();
    // The delegate base is inherited privately, so this conversion works only inside the class,
    // and outside code cannot use the card as a picker delegate.
    m_dotView->setDelegate(this);
    addSubview(m_dotView);
}

void HVDotSizeSettingView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const double width = bounds().size.width;
    const ui::Size title = m_titleLabel->sizeThatFits({ width, dp(40) });
    m_titleLabel->setFrame({ dp(20), dp(20), title.width, title.height });
    const double top = dp(20) + title.height + dp(16);
    // The height of 65 dp holds the 36 dp dot and the 6 dp gap, leaving 23 dp for the labels. A
    // card narrower than its margins gives the picker a width of 0.
    m_dotView->setFrame({ dp(20), top, std::max(0.0, width - hvTouchEdgeOffset(20) - dp(20)), dp(65) });
}

// The index goes on unchanged, 0 to 2 from small to big; without a delegate the choice changes
// only the picker.
void HVDotSizeSettingView::continuousDotView(HVContinuousDotView&, int64_t index)
{
    if (m_delegate)
        m_delegate->dotSizeSettingView(*this, index);
}
