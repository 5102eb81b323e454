#pragma once

#include "platform/core/HVPageLoader.h"

#include "os/ui/TableView.h"
#include "os/ui/View.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ui {
class Button;
}

class HVIMPacketCellData;
class HVPacketInfoHeaderViiew;
struct HVPacketInfo;
struct HVPacketInfoLog;

// The receivers page of one red packet: a back button over a list headed by
// the packet (sender, blessing, the player's own take) whose rows are the
// members who took a share, loaded page by page from the platform. A plain
// overlay, not a page of the panel navigator: the opener sizes it, gives it
// its background and adds it; its back button removes it again.
//
// Paging: setCellData asks for page 1, as does every pull-down (the rows are
// replaced); every pull-up asks for the next page (rows appended; an empty
// page ends the paging until the next pull-down). A page that failed or was
// refused ends the running pull and is asked for again by the next pull-up.
// Replies that come after the page went away are dropped. Main thread.
class HVPacketInfoView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    HVPacketInfoView();

    // Opens the page for the packet over the whole of parent, on a dimmed
    // cover with a dark frost behind its content, and starts loading. The
    // parent owns the page; the pointer is for the caller to look at.
    static std::shared_ptr<HVPacketInfoView> showInView(ui::View& parent,
        std::shared_ptr<HVIMPacketCellData> cellData);

    const std::shared_ptr<HVIMPacketCellData>& cellData() const { return m_cellData; }
    // Stores the packet and asks for its first page of receivers.
    void setCellData(std::shared_ptr<HVIMPacketCellData> cellData);
    // One request for the current page; load-more appends the reply's rows,
    // otherwise they replace the list.
    void sendPacketInfoRequestLoadMore(bool loadMore);
    void backEvent();

    // The number of the last page asked for, from 1.
    int64_t page() const { return m_loader.page(); }
    const std::vector<std::shared_ptr<HVPacketInfoLog>>& dataSource() const { return m_dataSource; }
    // The last reply that arrived; null before.
    const std::shared_ptr<HVPacketInfo>& packetInfo() const { return m_packetInfo; }
    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<HVPacketInfoHeaderViiew>& headerView() const { return m_headerView; }
    // The list's section title: the shares and coins taken, "" before the
    // first reply.
    std::string sectionTitle() const;

    size_t numberOfRowsInSection(ui::TableView& tableView, size_t section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
        const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    std::optional<double> heightForHeaderInSection(ui::TableView&, size_t) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, size_t) override;

    void layoutSubviews() override;

private:
    std::shared_ptr<HVIMPacketCellData> m_cellData;
    std::vector<std::shared_ptr<HVPacketInfoLog>> m_dataSource;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<HVPacketInfoHeaderViiew> m_headerView;
    std::shared_ptr<HVPacketInfo> m_packetInfo;
    HVPageLoader m_loader;
    // Replies hold this weakly, so that they find the page gone once it is.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
