/*
 * Shows a view model's messages in a table. A refresh copies the message list, reloads the table
 * from that copy and queues a scroll to the end. The table's data source methods read the copy and
 * not the view model, so a message added later appears with the next refresh.
 */
#include "platform/voice_rooms/HVVoiceRoomMessageView.h"

#include "platform/voice_rooms/HVVoiceRoomMessageCell.h"
#include "platform/voice_rooms/HVVoiceRoomViewsModel.h"

#include "os/foundation/RunLoop.h"

HVVoiceRoomMessageView::HVVoiceRoomMessageView()
{
    m_tableView = std::make_shared<ui::TableView>(ui::Rect {}, ui::TableViewStyle::Plain);
    m_tableView->setBackgroundColor(ui::Color::clearColor());
    m_tableView->registerClass<HVVoiceRoomMessageCell>(HVVoiceRoomMessageCell::kReuseIdentifier);
    m_tableView->setAllowsSelection(false);
    m_tableView->setDataSource(this);
    addSubview(m_tableView);
}

void HVVoiceRoomMessageView::setViewModel(std::shared_ptr<HVVoiceRoomViewsModel> viewModel)
{
    m_viewModel = std::move(viewModel);
    refreshList();
}

void HVVoiceRoomMessageView::refreshList()
{
    // The copy comes before the reload, since the row count and the cells are both taken from it.
    // Without a view model the list becomes empty.
    m_entities = m_viewModel ? m_viewModel->msgEntityList() : std::vector<std::shared_ptr<HVVoiceRoomMsgEntity>> {};
    // Every row is one line high; measured once a refresh, not once a row.
    m_tableView->setRowHeight(HVVoiceRoomMessageCell::rowHeight());
    m_tableView->reloadData();
    if (m_entities.empty())
        return;
    // After the reload has been laid out; a later refresh's scroll aims at
    // its own last row, so only the row count at run time matters.
    std::weak_ptr<ui::TableView> weakTable = m_tableView;
    foundation::dispatchMainAsync([weakTable] {
        const std::shared_ptr<ui::TableView> table = weakTable.lock();
        // The weak pointer covers a table that has gone by now. The count is unsigned, so with no
        // rows the "- 1" below would wrap to a huge index.
        if (!table || table->numberOfRowsInSection(0) == 0)
            return;
        table->scrollToRowAtIndexPath({ 0, table->numberOfRowsInSection(0) - 1 }, ui::TableViewScrollPosition::Bottom, true);
    });
}

void HVVoiceRoomMessageView::layoutSubviews()
{
    m_tableView->setFrame(bounds());
}

size_t HVVoiceRoomMessageView::numberOfRowsInSection(ui::TableView&, size_t)
{
    return m_entities.size();
}

std::shared_ptr<ui::TableViewCell> HVVoiceRoomMessageView::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    // The cast relies on the constructor having registered this cell class under the same
    // identifier.
    auto cell = std::static_pointer_cast<HVVoiceRoomMessageCell>(
        tableView.dequeueReusableCell(HVVoiceRoomMessageCell::kReuseIdentifier, indexPath));
    // A row beyond the copied list gets its cell back unfilled instead of reading past the end.
    if (cell && indexPath.row() < m_entities.size())
        cell->msgEntity(m_entities[indexPath.row()], indexPath);
    return cell;
}
