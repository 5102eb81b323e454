#pragma once

#include "platform/im_groups/HVLevelPageParts.h"

#include "os/ui/TableView.h"
#include "os/ui/View.h"

#include <memory>

namespace ui {
class Button;
}
namespace vendors::im {
class GroupPendencyViewModel;
struct GroupPendencyCellData;
}
class HVGroupPendencyCell;
class HVImReconnectObserver;

// The join-request list of one group ("申请列表"), laid over the chat page
// or the group profile: one section per request of the join-request view
// model, each with its accept button; a tap on a row opens its review page.
// "多选" switches to multiple selection ("全选" then selects every row,
// "取消" leaves it) with "拒绝" and "同意" at the bottom, which answer the
// selected requests. The page shows the view model's list as it is and
// reloads whenever that list changes (a new application, an answer, a load
// after a failed answer), so its rows always match the list it indexes;
// taps and the footer actions check their index against the current list.
// When the IM link comes back after it was away the list is read again.
// Main thread; make it with std::make_shared.
class HVGroupPendencyView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr double kFadeSeconds = 0.33;
    static constexpr double kRowHeight = 60;
    static constexpr double kFooterSpace = 60;
    static constexpr const char* kNothingSelected = "请先选择您要处理的申请人！";

    explicit HVGroupPendencyView(const ui::Rect& frame);
    ~HVGroupPendencyView() override;

    const std::shared_ptr<vendors::im::GroupPendencyViewModel>& viewModel() const { return m_viewModel; }
    void setViewModel(std::shared_ptr<vendors::im::GroupPendencyViewModel> viewModel);

    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<ui::Button>& selectButton() const { return m_selectButton; }
    const std::shared_ptr<ui::Button>& cancelButton() const { return m_cancelButton; }
    const std::shared_ptr<ui::Button>& acceptButton() const { return m_acceptButton; }
    const std::shared_ptr<ui::Button>& rejectButton() const { return m_rejectButton; }
    bool isMultiSelecting() const;

    void selectedButtonEventWithSender();
    void cancelButtonEvent();
    void acceptEvent();
    void rejectButtonEvent();
    void btnClick(HVGroupPendencyCell& cell);
    void backEvent();

    size_t numberOfSectionsInTableView(ui::TableView&) override;
    size_t numberOfRowsInSection(ui::TableView&, size_t) override { return 1; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
        const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView&, size_t) override;
    std::optional<double> heightForFooterInSection(ui::TableView&, size_t) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    void layoutSubviews() override;

private:
    void setuNavigationBar();
    std::shared_ptr<ui::Button> makeFooterButton(const char* title, const char* image);
    // The record of a section in the current list; null when out of range.
    std::shared_ptr<vendors::im::GroupPendencyCellData> recordAt(size_t section) const;
    void answerSelected(bool accept);
    void showFooter(bool shown);
    void stopObserving();

    std::shared_ptr<vendors::im::GroupPendencyViewModel> m_viewModel;
    int m_listToken = 0;
    std::unique_ptr<HVImReconnectObserver> m_reconnectObserver;
    HVLevelPageBar m_bar;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::Button> m_selectButton;
    std::shared_ptr<ui::Button> m_cancelButton;
    std::shared_ptr<ui::Button> m_rejectButton;
    std::shared_ptr<ui::Button> m_acceptButton;
    // The table's bottom: 0 in normal mode, −60 dp while multi-selecting.
    double m_tableViewBottomConstraint = 0;
};
