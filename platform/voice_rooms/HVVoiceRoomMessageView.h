#pragma once

#include "os/ui/TableView.h"
#include "os/ui/View.h"

#include <memory>
#include <vector>

class HVVoiceRoomMsgEntity;
class HVVoiceRoomViewsModel;

// The room screen's message area: a clear list of one-line rows, one per
// message of the view model, that follows the newest one. Every refresh
// scrolls to the last row, whatever the player was reading. Main thread.
class HVVoiceRoomMessageView : public ui::View, private ui::TableViewDataSource {
public:
    HVVoiceRoomMessageView();

    const std::shared_ptr<HVVoiceRoomViewsModel>& viewModel() const { return m_viewModel; }
    // Stores the view model and refreshes the list.
    void setViewModel(std::shared_ptr<HVVoiceRoomViewsModel> viewModel);
    // Reloads the rows from the view model's messages and, when there is
    // one, scrolls the last row to the bottom in a later main-queue task,
    // animated.
    void refreshList();

    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }

    void layoutSubviews() override;

private:
    size_t numberOfRowsInSection(ui::TableView& tableView, size_t section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    std::shared_ptr<HVVoiceRoomViewsModel> m_viewModel;
    std::shared_ptr<ui::TableView> m_tableView;
    // The messages as the last refresh read them.
    std::vector<std::shared_ptr<HVVoiceRoomMsgEntity>> m_entities;
};
