#pragma once

#include "os/ui/PagerView.h"
#include "os/ui/View.h"

#include <cstddef>
#include <memory>

class HVPointTouchPlan;
class HVTouchSegmentSwitch;
namespace ui {
class Label;
class TextField;
}

// The run count tab of a point plan's settings page ("循环设置"): a switch
// "无限" / "有限" and, for a counted run, the count field. It writes the
// plan's run count in place: -1 endless, else the count typed (only values
// above 0 are taken). Make it with std::make_shared; main thread.
class HVTouchPointCycleView : public ui::View, public ui::PagerList {
public:
    explicit HVTouchPointCycleView(const ui::Rect& frame = {});

    // Shows the plan's run count: "有限" with the count in the field for a
    // count of 1 or more, "无限" with the field hidden for -1.
    void setPlan(const std::shared_ptr<HVPointTouchPlan>& plan);
    const std::shared_ptr<HVPointTouchPlan>& plan() const { return m_plan; }

    // A tap on a segment: 0 endless, 1 counted (from 1, keyboard up).
    void categoryViewDidClickSelectedItemAtIndex(size_t index);
    // Every edit: a count above 0 becomes the plan's run count.
    void textFieldEditingChanged(ui::TextField& field);
    // The end of an edit: a count of 0 or less warns "请输入有效次数！".
    void textFieldDidEndEditing(ui::TextField& field);

    const std::shared_ptr<ui::TextField>& textField() const { return m_textField; }
    const std::shared_ptr<HVTouchSegmentSwitch>& myCategoryView() const { return m_myCategoryView; }

    std::shared_ptr<ui::View> listView() override { return shared_from_this(); }

    void layoutSubviews() override;

private:
    void setupUI();

    std::shared_ptr<HVPointTouchPlan> m_plan;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_hintLabel;
    std::shared_ptr<HVTouchSegmentSwitch> m_myCategoryView;
    std::shared_ptr<ui::TextField> m_textField;
};
