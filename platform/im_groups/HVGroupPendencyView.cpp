/*
 * Shows the view model's requests as a table with one section per record, so a section number is
 * also an index into the list. Answers come from a row's button, from the review page opened by a
 * tap, or from the footer for several selected rows, and all of them go to the same view model.
 * Its list observation reloads the table. The select button's selected state doubles as the flag
 * for multiple selection, and entering or leaving that mode switches table editing, the bar
 * buttons, the footer and the table height together.
 */
#include "platform/im_groups/HVGroupPendencyView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/im_groups/HVGroupPageParts.h"
#include "platform/im_groups/HVGroupPendencyCell.h"
#include "platform/im_groups/HVGroupPendencySigleView.h"
#include "platform/im_groups/HVImReconnectObserver.h"

#include "vendors/im/kit/GroupPendencyViewModel.h"

#include "os/ui/Animation.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/VisualEffectView.h"
#include "os/ui/Window.h"

#include <limits>

namespace {

// The smallest positive normal double, not the most negative one: section headers get practically
// no height while the value stays above zero.
constexpr double kPendencySmallestHeight = std::numeric_limits<double>::min();
constexpr double kPendencySectionFooter = 10;
constexpr double kPendencyBarButtonWidth = 46;
constexpr double kPendencyBarButtonHeight = 28;
constexpr double kPendencyFooterButtonHeight = 40;

std::shared_ptr<ui::Button> pendencyBarButton(const char* title, const char* identifier)
{
    auto button = std::make_shared<ui::Button>();
    button->setBackgroundColor(hv_mediumDarkBgColor());
    button->setTitle(title);
    button->setTitleColor(hv_themeColor());
    // The selected state has its own title, so its color is set as well and the button looks the
    // same in both modes.
    button->setTitleColor(hv_themeColor(), ui::ControlState::Selected);
    button->setTitleFont(hv_mediumFontOfSize(12));
    button->setCornerRadius(dp(4));
    button->setAccessibilityIdentifier(identifier);
    return button;
}

} // namespace

HVGroupPendencyView::HVGroupPendencyView(const ui::Rect& frame)
    : ui::View(frame)
{
    setuNavigationBar();
}

HVGroupPendencyView::~HVGroupPendencyView()
{
    stopObserving();
}

void HVGroupPendencyView::setuNavigationBar()
{
    m_bar = HVLevelPageBar::build(*this, "申请列表", "pendency.back", [this] { backEvent(); });
    m_bar.titleLabel->setFont(hv_heavyFontOfSize(13));
    m_selectButton = pendencyBarButton("多选", "pendency.select");
    // The title follows the selected state, so setSelected() alone turns the button from entering
    // the mode to selecting all rows.
    m_selectButton->setTitle("全选", ui::ControlState::Selected);
    m_selectButton->addTouchUpInsideAction([this](ui::Button&) { selectedButtonEventWithSender(); });
    m_cancelButton = pendencyBarButton("取消", "pendency.cancel");
    m_cancelButton->setHidden(true);
    m_cancelButton->addTouchUpInsideAction([this](ui::Button&) { cancelButtonEvent(); });
    m_bar.barView->addSubview(m_selectButton);
    m_bar.barView->addSubview(m_cancelButton);

    m_tableView = std::make_shared<ui::TableView>(
        ui::Rect(), hv_groupSystemAtLeast13() ? ui::TableViewStyle::InsetGrouped : ui::TableViewStyle::Grouped);
    m_tableView->setBackgroundColor(ui::Color::clearColor());
    m_tableView->setRowHeight(kRowHeight);
    m_tableView->setAllowsMultipleSelectionDuringEditing(true);
    m_tableView->setTableHeaderView(std::make_shared<ui::View>());
    m_tableView->setTableFooterView(std::make_shared<ui::View>());
    m_tableView->registerClass<HVGroupPendencyCell>(HVGroupPendencyCell::kReuseIdentifier);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_bar.effectView->contentView()->addSubview(m_tableView);

    // The footer buttons belong to the page itself, not to the bar's effect view as the table
    // does. They start transparent, and showFooter() fades them in.
    m_rejectButton = hv_pendencyAnswerButton(false);
    m_rejectButton->setAlpha(0);
    m_rejectButton->addTouchUpInsideAction([this](ui::Button&) { rejectButtonEvent(); });
    m_acceptButton = hv_pendencyAnswerButton(true);
    m_acceptButton->setAlpha(0);
    m_acceptButton->addTouchUpInsideAction([this](ui::Button&) { acceptEvent(); });
    addSubview(m_rejectButton);
    addSubview(m_acceptButton);
}

// Must run while m_viewModel is still the model that issued the token. A token of 0 means there is
// no observation, so repeated calls do nothing.
void HVGroupPendencyView::stopObserving()
{
    if (m_viewModel && m_listToken)
        m_viewModel->dataList().removeObserver(m_listToken);
    m_listToken = 0;
}

// The old observation ends before the pointer is replaced, since its token means nothing to the
// new model. Null is allowed: it drops the reconnect observer and leaves an empty table.
void HVGroupPendencyView::setViewModel(std::shared_ptr<vendors::im::GroupPendencyViewModel> viewModel)
{
    stopObserving();
    m_viewModel = std::move(viewModel);
    if (m_viewModel) {
        // The page owns the observation and ends it when it goes.
        m_listToken = m_viewModel->dataList().observe([this](const vendors::im::GroupPendencyViewModel::Records&) {
            m_tableView->reloadData();
        });
        // The list was read as its chat opened; a read that failed while the
        // link was away, or requests that came meanwhile, are read again once
        // it is back. The page owns the observer, so it never outlives it.
        m_reconnectObserver = std::make_unique<HVImReconnectObserver>([this] {
            if (m_viewModel)
                m_viewModel->loadData();
        });
    } else {
        m_reconnectObserver.reset();
    }
    // Replaces the rows of the former model, or clears them when there is no model.
    m_tableView->reloadData();
}

bool HVGroupPendencyView::isMultiSelecting() const
{
    return m_selectButton->isSelected();
}

// Returns a shared pointer by value, so the caller's record stays alive even if the list drops it
// meanwhile.
std::shared_ptr<vendors::im::GroupPendencyCellData> HVGroupPendencyView::recordAt(size_t section) const
{
    if (!m_viewModel)
        return nullptr;
    const auto& records = m_viewModel->dataList().value();
    return section < records.size() ? records[section] : nullptr;
}

size_t HVGroupPendencyView::numberOfSectionsInTableView(ui::TableView&)
{
    return m_viewModel ? m_viewModel->dataList().value().size() : 0;
}

std::shared_ptr<ui::TableViewCell> HVGroupPendencyView::cellForRowAtIndexPath(ui::TableView& tableView,
    const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVGroupPendencyCell>(
        tableView.dequeueReusableCell(HVGroupPendencyCell::kReuseIdentifier, indexPath));
    std::shared_ptr<vendors::im::GroupPendencyCellData> record = recordAt(indexPath.section);
    if (!cell || !record)
        return cell;
    // The record stores this action and the cell stores the record, so a strong cell pointer here
    // would form a cycle. The page is weak too, because the view model can keep the record after
    // the page has closed.
    std::weak_ptr<ui::View> weakPage = weak_from_this();
    std::weak_ptr<ui::View> weakCell = cell;
    // Set anew each time the record gets a cell, so it points at the latest one. btnClick() then
    // reads the record from that cell.
    record->cbuttonSelector = [weakPage, weakCell] {
        auto page = std::static_pointer_cast<HVGroupPendencyView>(weakPage.lock());
        auto shown = std::static_pointer_cast<HVGroupPendencyCell>(weakCell.lock());
        if (page && shown)
            page->btnClick(*shown);
    };
    cell->fillWithData(record);
    return cell;
}

std::optional<double> HVGroupPendencyView::heightForHeaderInSection(ui::TableView&, size_t)
{
    return kPendencySmallestHeight;
}

std::optional<double> HVGroupPendencyView::heightForFooterInSection(ui::TableView&, size_t)
{
    return kPendencySectionFooter;
}

void HVGroupPendencyView::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    std::shared_ptr<vendors::im::GroupPendencyCellData> record = recordAt(indexPath.section);
    // Answered requests have nothing left to review, and while the table is editing a tap is meant
    // only to select the row.
    if (!record || record->isAccepted.value() || record->isRejected.value() || tableView.isEditing())
        return;
    auto review = std::make_shared<HVGroupPendencySigleView>(bounds());
    review->setPendencyData(record);
    review->setViewModel(m_viewModel);
    std::weak_ptr<ui::View> weakPage = weak_from_this();
    // The page holds the review as a subview and the review holds this block, so a strong page
    // pointer would keep both alive.
    review->setHandledBlock([weakPage] {
        if (auto page = std::static_pointer_cast<HVGroupPendencyView>(weakPage.lock()))
            page->m_tableView->reloadData();
    });
    addSubview(review);
}

// The first tap enters multiple selection; later taps select row 0 of each section. With three
// requests that is {0, 0}, {1, 0} and {2, 0}. Tapping again never deselects, and the mode ends
// through cancelButtonEvent().
void HVGroupPendencyView::selectedButtonEventWithSender()
{
    if (!m_selectButton->isSelected()) {
        m_selectButton->setSelected(true);
        m_tableView->setEditing(true, true);
        // Relies on the bar's first subview being the one to hide, so nothing may be inserted
        // before it. The cancel button takes its place at the left.
        m_bar.barView->subviews().front()->setHidden(true);
        m_cancelButton->setHidden(false);
        showFooter(true);
        return;
    }
    const size_t count = m_viewModel ? m_viewModel->dataList().value().size() : 0;
    for (size_t section = 0; section < count; ++section)
        m_tableView->selectRowAtIndexPath({ section, 0 }, true, ui::TableViewScrollPosition::None);
}

void HVGroupPendencyView::cancelButtonEvent()
{
    m_tableView->setEditing(false, true);
    m_bar.barView->subviews().front()->setHidden(false);
    m_cancelButton->setHidden(true);
    m_selectButton->setSelected(false);
    showFooter(false);
}

// The new bottom offset is stored first and the layout is forced inside the animation block, so
// the table's height changes along with the fade of the buttons.
void HVGroupPendencyView::showFooter(bool shown)
{
    m_tableViewBottomConstraint = shown ? -dp(kFooterSpace) : 0;
    std::weak_ptr<ui::View> weakPage = weak_from_this();
    ui::animate(kFadeSeconds, [weakPage, shown] {
        auto page = std::static_pointer_cast<HVGroupPendencyView>(weakPage.lock());
        if (!page)
            return;
        page->m_rejectButton->setAlpha(shown ? 1 : 0);
        page->m_acceptButton->setAlpha(shown ? 1 : 0);
        page->setNeedsLayout();
        page->layoutIfNeeded();
    });
}

void HVGroupPendencyView::acceptEvent()
{
    answerSelected(true);
}

void HVGroupPendencyView::rejectButtonEvent()
{
    answerSelected(false);
}

// Answers the selected rows and then leaves multiple selection. With nothing selected it only
// warns, and the mode stays on so that the user can still pick.
void HVGroupPendencyView::answerSelected(bool accept)
{
    const std::vector<ui::IndexPath> selected = m_tableView->indexPathsForSelectedRows();
    if (selected.empty()) {
        HVProgressHUD::hv_showWarn(kNothingSelected, HVInterfaceHelper::hv_topVisibleWindow().get());
        return;
    }
    // Every request is taken before any is answered: answering takes it off
    // the list, which moves the sections after it.
    std::vector<std::shared_ptr<vendors::im::GroupPendencyCellData>> records;
    // With records A, B, C and D and sections 0 and 2 selected, this collects A and C. Once A has
    // left the list, index 2 would mean D.
    for (const ui::IndexPath& indexPath : selected) {
        if (auto record = recordAt(indexPath.section))
            records.push_back(record);
    }
    // Answering reloads the page through the list's observation, which may
    // end the page's last reference: keep it for the loop.
    auto self = shared_from_this();
    for (const auto& record : records) {
        // Checked on each turn, because an answer runs observers and these may set another view
        // model or none.
        if (!m_viewModel)
            break;
        if (accept)
            m_viewModel->acceptData(record);
        else
            m_viewModel->removeData(record);
    }
    m_tableView->reloadData();
    cancelButtonEvent();
}

// The row button only accepts; rejecting goes through the review page or the footer. The record is
// copied out of the cell first, since a reload during the answer may fill the cell with another
// one.
void HVGroupPendencyView::btnClick(HVGroupPendencyCell& cell)
{
    std::shared_ptr<vendors::im::GroupPendencyCellData> record = cell.pendencyData();
    if (!record || !m_viewModel)
        return;
    m_viewModel->acceptData(record);
    m_tableView->reloadData();
}

void HVGroupPendencyView::backEvent()
{
    hv_fadeOutLevelPage(*this, kFadeSeconds);
}

void HVGroupPendencyView::layoutSubviews()
{
    ui::View::layoutSubviews();
    // Comes first because it returns the bar's bottom edge, from which the table's top is derived,
    // and the bar's height is read after it.
    const double barBottom = m_bar.layout(*this);
    const ui::Rect area = bounds();
    const double barHeight = m_bar.barView->bounds().height();
    const double buttonWidth = dp(kPendencyBarButtonWidth);
    const double buttonHeight = dp(kPendencyBarButtonHeight);
    m_selectButton->setFrame(
        { area.width() - dp(20) - buttonWidth, (barHeight - buttonHeight) / 2, buttonWidth, buttonHeight });
    m_cancelButton->setFrame({ dp(20), (barHeight - buttonHeight) / 2, buttonWidth, buttonHeight });
    const double tableTop = barBottom + dp(10);
    // With dp(1) = 1, a page height of 700 and barBottom at 88, the table starts at 98 and is 602
    // high. While selecting, the offset of -60 makes it 542, ending at 640, 10 above the footer
    // buttons. The max keeps the height from going negative on a page that is still too small.
    m_tableView->setFrame(
        { 0, tableTop, area.width(), std::max(0.0, area.height() + m_tableViewBottomConstraint - tableTop) });
    const double footerTop = area.height() - dp(10) - dp(kPendencyFooterButtonHeight);
    m_rejectButton->setFrame(
        { dp(20), footerTop, area.width() / 2 - dp(5) - dp(20), dp(kPendencyFooterButtonHeight) });
    m_acceptButton->setFrame(
        { area.width() / 2 + dp(5), footerTop, area.width() / 2 - dp(5) - dp(20), dp(kPendencyFooterButtonHeight) });
}
