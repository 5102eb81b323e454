/*
 * Edits how many times a point plan repeats and writes each change straight into the plan, so
 * there is no separate save step. setPlan() loads the stored count into the switch and the field;
 * after that, taps and edits go to the plan held in m_plan. Without a plan the controls still
 * react, but nothing is stored. Layout stacks the four subviews from top to bottom, each starting
 * below the bottom edge of the one before.
 */
#include "platform/touch_tools/HVTouchPointCycleView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/touch_tools/HVPointTouchPlan.h"
#include "platform/touch_tools/HVTouchSegmentSwitch.h"
#include "platform/touch_tools/HVTouchText.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Label.h"
#include "os/ui/TextField.h"
#include "os/ui/Window.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// With 0 as the line limit the text may wrap freely, which is why the layout measures each label's
// height.
std::shared_ptr<ui::Label> pointCycleLabel(const std::string& text, const ui::Font& font, const ui::Color& color)
{
    auto label = std::make_shared<ui::Label>();
    label->setText(text);
    label->setFont(font);
    label->setTextColor(color);
    label->setNumberOfLines(0);
    return label;
}

} // namespace

HVTouchPointCycleView::HVTouchPointCycleView(const ui::Rect& frame)
    : ui::View(frame)
{
    setupUI();
}

void HVTouchPointCycleView::setupUI()
{
    setBackgroundColor(ui::Color::clearColor());
    m_titleLabel = pointCycleLabel("总循环次数", hv_mediumFontOfSize(14), hv_LightWhiteColor());
    addSubview(m_titleLabel);
    m_hintLabel = pointCycleLabel("将已设置好的每个触点按顺序执行完一遍为一个完整的循环", hv_regularFontOfSize(12),
        hv_mediumWhiteColor());
    addSubview(m_hintLabel);

    m_myCategoryView = std::make_shared<HVTouchSegmentSwitch>(std::vector<std::string> { "无限", "有限" }, 0);
    m_myCategoryView->setPillSize({ dp(50), dp(28) });
    m_myCategoryView->setPillCornerRadius(dp(6));
    m_myCategoryView->setCornerRadius(dp(8));
    // The handlers capture a bare this: setupUI() runs inside the constructor, where
    // shared_from_this() does not work yet, and an owning capture would form a cycle that keeps
    // the view alive.
    m_myCategoryView->setTapHandler([this](size_t index) { categoryViewDidClickSelectedItemAtIndex(index); });
    addSubview(m_myCategoryView);

    m_textField = std::make_shared<ui::TextField>();
    m_textField->setPlaceholder("输入循环次数");
    m_textField->setAttributedPlaceholder(
        ui::AttributedString("输入循环次数", hv_mediumWhiteColor(), hv_regularFontOfSize(14)));
    m_textField->setText("1");
    m_textField->setFont(hv_regularFontOfSize(14));
    m_textField->setTextColor(hv_LightWhiteColor());
    m_textField->setBackgroundColor(hv_mediumDarkBgColor());
    m_textField->setCornerRadius(dp(8));
    m_textField->setClipsToBounds(true);
    // The empty views on both sides only serve as padding, keeping the text dp(10) away from the
    // rounded edges.
    m_textField->setLeftView(std::make_shared<ui::View>(ui::Rect { 0, 0, dp(10), dp(40) }));
    m_textField->setLeftViewMode(ui::TextFieldViewMode::Always);
    m_textField->setRightView(std::make_shared<ui::View>(ui::Rect { 0, 0, dp(10), dp(40) }));
    m_textField->setRightViewMode(ui::TextFieldViewMode::Always);
    m_textField->setKeyboardType(ui::KeyboardType::DecimalPad);
    m_textField->setTintColor(hv_themeColor());
    // Hidden to match the switch, which starts on segment 0, the endless one.
    m_textField->setHidden(true);
    m_textField->setTextDidChangeHandler([this](ui::TextField& field) { textFieldEditingChanged(field); });
    m_textField->setDidEndEditingHandler([this](ui::TextField& field) { textFieldDidEndEditing(field); });
    addSubview(m_textField);
}

void HVTouchPointCycleView::setPlan(const std::shared_ptr<HVPointTouchPlan>& plan)
{
    m_plan = plan;
    // A missing plan is shown as an endless one. A count of 5 selects segment 1 and shows "5"; -1
    // selects segment 0 and hides the field.
    const int64_t count = plan ? plan->runCount() : HVPointTouchPlan::kEndless;
    m_textField->setText(count >= 1 ? std::to_string(count) : "-1");
    m_myCategoryView->setSelectedIndex(count != HVPointTouchPlan::kEndless ? 1 : 0);
    m_textField->setHidden(count == HVPointTouchPlan::kEndless);
}

void HVTouchPointCycleView::categoryViewDidClickSelectedItemAtIndex(size_t index)
{
    m_textField->setHidden(index == 0);
    // Each tap starts again from 1, in the field and in the plan alike, so a count typed earlier
    // is not brought back by switching away and returning.
    m_textField->setText("1");
    if (m_plan)
        m_plan->setRunCount(index == 1 ? 1 : HVPointTouchPlan::kEndless);
    // The field already reads "1" here, so if the resign ends an edit, textFieldDidEndEditing()
    // finds a valid count and gives no warning.
    if (index == 1)
        m_textField->becomeFirstResponder();
    else
        m_textField->resignFirstResponder();
}

void HVTouchPointCycleView::textFieldEditingChanged(ui::TextField& field)
{
    const std::string text = field.text();
    const int64_t count = hvTouchIntegerValue(text);
    // Half-typed text must not reach the plan. Replacing 5 with 12 passes through an empty field,
    // then "1", then "12": the plan holds 5, then 1, then 12.
    if (!text.empty() && count > 0 && m_plan)
        m_plan->setRunCount(count);
}

// Only checks and warns, since textFieldEditingChanged() has stored every valid count by now.
void HVTouchPointCycleView::textFieldDidEndEditing(ui::TextField& field)
{
    // The plan keeps its last valid count; the player sees why nothing
    // changed.
    if (hvTouchIntegerValue(field.text()) <= 0)
        HVProgressHUD::hv_showWarn("请输入有效次数！", HVInterfaceHelper::hv_topVisibleWindow().get());
}

void HVTouchPointCycleView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const double left = dp(20);
    // A view narrower than the two margins gets width 0 instead of a negative one.
    const double width = std::max(0.0, bounds().width() - 2 * dp(20));
    const double titleHeight = m_titleLabel->sizeThatFits({ width, 0 }).height;
    m_titleLabel->setFrame({ left, dp(20), width, titleHeight });
    const double hintTop = m_titleLabel->frame().maxY() + dp(10);
    // The hint is measured at the real width, so when it wraps onto more lines the switch and the
    // field move down with it.
    m_hintLabel->setFrame({ left, hintTop, width, m_hintLabel->sizeThatFits({ width, 0 }).height });
    m_myCategoryView->setFrame({ left, m_hintLabel->frame().maxY() + dp(10), dp(120), dp(40) });
    m_textField->setFrame({ left, m_myCategoryView->frame().maxY() + dp(10), width, dp(40) });
}
