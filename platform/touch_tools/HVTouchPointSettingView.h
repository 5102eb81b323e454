#pragma once

#include "os/ui/PagerView.h"
#include "os/ui/TableView.h"
#include "os/ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>

class HVPointTouchPlan;
class HVTouchPointGroup;
class HVTouchPointHeaderView;
namespace ui {
class LongPressGestureRecognizer;
}

// The point list of a point plan, the first tab of its settings page: the
// column header over one row per point of the plan's first group, numbered
// from 1. The list follows the group's points. A long press on a row drags
// it to another place; in delete mode each row's side button deletes its
// point. Both post "HVNotification_TouchPoint_Setting_Reload" so that the
// point window redraws its markers. Make it with std::make_shared; main
// thread.
class HVTouchPointSettingView : public ui::View,
                                public ui::PagerList,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
public:
    HVTouchPointSettingView();
    ~HVTouchPointSettingView() override;

    // The plan whose first group is listed (and followed).
    void setPlan(const std::shared_ptr<HVPointTouchPlan>& plan);
    const std::shared_ptr<HVPointTouchPlan>& plan() const { return m_plan; }
    void setIsEditting(bool editting);
    bool isEditting() const { return m_isEditting; }

    const std::shared_ptr<HVTouchPointHeaderView>& headerView() const { return m_headerView; }
    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }

    std::shared_ptr<ui::View> listView() override { return shared_from_this(); }

    size_t numberOfRowsInSection(ui::TableView& tableView, size_t section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
        const ui::IndexPath& indexPath) override;

    void layoutSubviews() override;

private:
    void observeGroup(const std::shared_ptr<HVTouchPointGroup>& group);
    void deletePointAtIndex(size_t index);
    void longPressChanged(ui::LongPressGestureRecognizer& press);
    std::optional<size_t> rowAt(double contentY) const;

    std::shared_ptr<HVPointTouchPlan> m_plan;
    std::shared_ptr<HVTouchPointGroup> m_group;
    uint64_t m_groupToken = 0;
    bool m_isEditting = false;
    // True while a delete of this list's own changes the group.
    bool m_deletingPoint = false;
    std::shared_ptr<HVTouchPointHeaderView> m_headerView;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::LongPressGestureRecognizer> m_longPress;
    // The row being dragged, its cell and where the finger took it.
    std::optional<size_t> m_dragRow;
    std::shared_ptr<ui::View> m_dragCell;
    double m_dragOffset = 0;
};
