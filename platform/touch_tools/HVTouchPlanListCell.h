#pragma once

#include "os/ui/CollectionViewCell.h"

#include <functional>
#include <memory>

class HVPointTouchPlan;
namespace ui {
class Button;
class Label;
class View;
}

// A row of the auto-clicker home page's plan list: the plan's name, a rename
// button and the run button, which reads "删除" while the list is in delete
// mode. The row decides nothing: both taps go to its owner's blocks. Main
// thread.
class HVTouchPlanListCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVTouchPlanListCell";

    HVTouchPlanListCell();

    // Holds the plan and shows its name (nothing without a plan).
    void setupCellData(const std::shared_ptr<HVPointTouchPlan>& plan);
    // The look of the mode: in editing mode the rename button hides and the
    // run button reads "删除" in red; otherwise "启用", orange for a point
    // plan and blue for any other.
    void setupEditting(bool editting);

    // Called on a tap of the run (or delete) button and of the rename
    // button; a block not set makes the tap do nothing.
    std::function<void()> runBlock;
    std::function<void()> renameBlock;
    void runButtonEvent();
    void renameButtonEvent();

    const std::shared_ptr<HVPointTouchPlan>& plan() const { return m_plan; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return m_nameLabel; }
    const std::shared_ptr<ui::Button>& renameButton() const { return m_renameButton; }
    const std::shared_ptr<ui::Button>& runButton() const { return m_runButton; }

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<HVPointTouchPlan> m_plan;
    std::shared_ptr<ui::Label> m_nameLabel;
    std::shared_ptr<ui::Button> m_renameButton;
    std::shared_ptr<ui::Button> m_runButton;
    std::shared_ptr<ui::View> m_divider;
};
