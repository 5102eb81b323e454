/*
 * Lists the points of a plan's first group and lets them be reordered or deleted. Rows are read
 * from the group whenever the table asks, so there is no second copy to keep in step. Edits go to
 * the group first; its observer then reloads the table, except during a delete made here, which
 * updates the rows itself. After a move or a delete a notification is posted for the rest of the
 * interface.
 */
#include "platform/touch_tools/HVTouchPointSettingView.h"

#include "platform/core/HVFont.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/touch_tools/HVPointTouchPlan.h"
#include "platform/touch_tools/HVTouchPointGroup.h"
#include "platform/touch_tools/HVTouchPointHeaderView.h"
#include "platform/touch_tools/HVTouchPointSettingCell.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/GestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr const char* kPointSettingCellId = "HVTouchPointSettingCell";

void postPointSettingReload()
{
    HVNotification::postNotificationName(HVNotification_TouchPoint_Setting_Reload);
}

} // namespace

HVTouchPointSettingView::HVTouchPointSettingView()
{
    setBackgroundColor(ui::Color::clearColor());
    m_headerView = std::make_shared<HVTouchPointHeaderView>();
    addSubview(m_headerView);
    m_tableView = std::make_shared<ui::TableView>();
    m_tableView->setBackgroundColor(ui::Color::clearColor());
    m_tableView->setRowHeight(dp(50));
    m_tableView->setAllowsSelection(false);
    m_tableView->registerClass<HVTouchPointSettingCell>(kPointSettingCellId);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    addSubview(m_tableView);
    // The recognizer lives as long as this view, which owns the table.
    m_longPress = std::make_shared<ui::LongPressGestureRecognizer>(
        [this](ui::GestureRecognizer& press) { longPressChanged(static_cast<ui::LongPressGestureRecognizer&>(press)); });
    m_tableView->addGestureRecognizer(m_longPress);
}

// The observer captures this, and the group is shared and may outlive the view, so it has to be
// removed here.
HVTouchPointSettingView::~HVTouchPointSettingView()
{
    if (m_group)
        m_group->removeTouchPointsObserver(m_groupToken);
}

// A null plan or one without groups gives an empty list. The reload is explicit because the
// observer only reports later changes to the points.
void HVTouchPointSettingView::setPlan(const std::shared_ptr<HVPointTouchPlan>& plan)
{
    m_plan = plan;
    observeGroup(plan && !plan->groups.empty() ? plan->groups.front() : nullptr);
    m_tableView->reloadData();
}

// The token belongs to the group that issued it, so it is given back before m_group is replaced.
void HVTouchPointSettingView::observeGroup(const std::shared_ptr<HVTouchPointGroup>& group)
{
    if (m_group)
        m_group->removeTouchPointsObserver(m_groupToken);
    m_group = group;
    m_groupToken = 0;
    if (m_group)
        m_groupToken = m_group->addTouchPointsObserver([this](const HVTouchPointGroup::TouchPoints&) {
            // A delete of this list's own updates the rows itself, as a batch.
            if (!m_deletingPoint)
                m_tableView->reloadData();
        });
}

void HVTouchPointSettingView::setIsEditting(bool editting)
{
    m_isEditting = editting;
    // Rows pick up the mode in cellForRowAtIndexPath(), so they have to be loaded again.
    m_tableView->reloadData();
}

size_t HVTouchPointSettingView::numberOfRowsInSection(ui::TableView&, size_t)
{
    return m_group ? m_group->touchPoints().size() : 0;
}

std::shared_ptr<ui::TableViewCell> HVTouchPointSettingView::cellForRowAtIndexPath(ui::TableView& tableView,
    const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<HVTouchPointSettingCell>(tableView.dequeueReusableCell(kPointSettingCellId, indexPath));
    // The row is checked against the group as it is now; a cell that fails the check is returned
    // without a point.
    if (!cell || !m_group || indexPath.row() >= m_group->touchPoints().size())
        return cell;
    cell->setPoint(m_group->touchPoints()[indexPath.row()], indexPath.row());
    cell->setEditting(m_isEditting);
    // Set on every load, because prepareForReuse() clears it.
    cell->setDeleteBlock([this](size_t index) { deletePointAtIndex(index); });
    return cell;
}

void HVTouchPointSettingView::deletePointAtIndex(size_t index)
{
    if (!m_group || index >= m_group->touchPoints().size())
        return;
    // The point leaves the group and its row the list in one batch, so the
    // rows that stay keep their cells and the table keeps them in sight.
    m_tableView->beginUpdates();
    // The flag is up only around the removal, so the group's observer skips a reload that would
    // land in the middle of the open batch.
    m_deletingPoint = true;
    m_group->removeTouchPointAtIndex(index);
    m_deletingPoint = false;
    m_tableView->deleteRowsAtIndexPaths({ ui::IndexPath { 0, index } }, ui::TableViewRowAnimation::Automatic);
    m_tableView->endUpdates();
    // Rows go at once, so the batch is complete here: the whole list loads
    // again to number the rows after the deleted one one lower.
    m_tableView->reloadData();
    postPointSettingReload();
}

// Maps a height in the table's content to a row, held to the rows that exist. With rows of 50 and
// four points, 120 gives row 2, 260 gives the last row, 3, and -10 gives row 0. An empty list has
// no answer, and rows - 1 would wrap around there.
std::optional<size_t> HVTouchPointSettingView::rowAt(double contentY) const
{
    const size_t rows = m_group ? m_group->touchPoints().size() : 0;
    const double height = m_tableView->rowHeight();
    if (rows == 0 || height <= 0)
        return std::nullopt;
    const double row = std::floor(contentY / height);
    return static_cast<size_t>(std::clamp(row, 0.0, static_cast<double>(rows - 1)));
}

// During the drag only the cell's frame moves; the group is changed once, when the finger lifts.
// Any other ending drops the drag and the reload puts the cell back.
void HVTouchPointSettingView::longPressChanged(ui::LongPressGestureRecognizer& press)
{
    const double y = press.locationInView(m_tableView.get()).y;
    switch (press.state()) {
    case ui::GestureRecognizerState::Began: {
        m_dragRow = rowAt(y);
        if (!m_dragRow)
            return;
        // Without a visible cell the drag still counts, as m_dragRow is set; there is just nothing
        // to move on screen.
        m_dragCell = m_tableView->visibleCell({ 0, *m_dragRow });
        if (m_dragCell) {
            // Keeps the finger on the same spot of the cell: a press at 130 on a cell at 100 gives
            // 30, so a finger at 180 puts the cell at 150.
            m_dragOffset = y - m_dragCell->frame().origin.y;
            m_dragCell->setAlpha(0.8);
            m_tableView->bringSubviewToFront(m_dragCell.get());
        }
        return;
    }
    case ui::GestureRecognizerState::Changed:
        if (m_dragCell) {
            ui::Rect frame = m_dragCell->frame();
            frame.origin.y = y - m_dragOffset;
            m_dragCell->setFrame(frame);
        }
        return;
    case ui::GestureRecognizerState::Ended: {
        // Takes the start row and clears it in one go, so no later event can use it again.
        const std::optional<size_t> from = std::exchange(m_dragRow, std::nullopt);
        const std::optional<size_t> to = rowAt(y);
        if (m_dragCell)
            m_dragCell->setAlpha(1);
        m_dragCell.reset();
        // Nothing to move, but the dragged cell may be out of place, and the reload returns it to
        // its row.
        if (!from || !to || *from == *to || !m_group) {
            m_tableView->reloadData();
            return;
        }
        // The group's observer reloads the list; the window hears of the
        // move once the list shows it.
        m_group->moveTouchPoint(*from, *to);
        foundation::dispatchMainAsync(postPointSettingReload);
        return;
    }
    default:
        m_dragRow.reset();
        if (m_dragCell)
            m_dragCell->setAlpha(1);
        m_dragCell.reset();
        m_tableView->reloadData();
        return;
    }
}

void HVTouchPointSettingView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const ui::Size size = bounds().size;
    m_headerView->setFrame({ 0, 0, size.width, dp(40) });
    m_tableView->setFrame({ 0, dp(40), size.width, std::max(0.0, size.height - dp(40)) });
}
