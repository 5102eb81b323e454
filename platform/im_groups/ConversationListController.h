#pragma once

#include "os/ui/TableView.h"
#include "os/ui/ViewController.h"

#include <memory>
#include <optional>

class ConversationCell;
class ConversationListViewModel;

// The chat tab's group list: one section per row of its model, each with one
// ConversationCell, redrawn on every list the model publishes; swipe actions
// on every row (pin or unpin from the leading edge, delete and mark read
// from the trailing edge); the next page when a scroll comes to rest; taps
// and join presses reported to the conversation-list listeners. Main thread.
class ConversationListController : public ui::ViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
public:
    ConversationListController();
    ~ConversationListController() override;

    // Made with the view.
    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }
    // Made on first use, which starts its loading; kept for the controller's
    // life.
    const std::shared_ptr<ConversationListViewModel>& viewModel();

    // The rows' actions: report the cell to the listeners.
    void didSelectConversation(ConversationCell& cell);
    void didJoinConversation(ConversationCell& cell);
    // Asks the model for the next page.
    void scrollViewDidEndDecelerating();

    size_t numberOfSectionsInTableView(ui::TableView& tableView) override;
    size_t numberOfRowsInSection(ui::TableView& tableView, size_t section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
        const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<ui::SwipeActionsConfiguration> leadingSwipeActionsConfigurationForRowAtIndexPath(
        ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<ui::SwipeActionsConfiguration> trailingSwipeActionsConfigurationForRowAtIndexPath(
        ui::TableView& tableView, const ui::IndexPath& indexPath) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void setupViews();

    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ConversationListViewModel> m_viewModel;
    int m_dataListToken = 0;
};
