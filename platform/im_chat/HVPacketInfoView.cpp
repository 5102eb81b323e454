/*
 * Shows the members who took shares of one red packet, as a paged table under a header. Setting
 * the packet starts the page loader, which calls back into the request method with the load-more
 * flag. The reply becomes a record that feeds the header and the section title, while its rows go
 * through the loader into the row list. The loader owns the page number and is told how a request
 * ended, by arrived or by missed. The table callbacks only read what the replies left behind.
 */
#include "platform/im_chat/HVPacketInfoView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVUserInfo.h"
#include "platform/im_chat/HVCustomMessageCellData.h"
#include "platform/im_chat/HVPacketInfo.h"
#include "platform/im_chat/HVPacketInfoCell.h"
#include "platform/im_chat/HVPacketInfoHeaderViiew.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/VisualEffectView.h"

HVPacketInfoView::HVPacketInfoView()
{
    m_tableView = std::make_shared<ui::TableView>(ui::Rect(), ui::TableViewStyle::Plain);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->registerClass<HVPacketInfoCell>(HVPacketInfoCell::kReuseIdentifier);
    m_tableView->setBackgroundColor(ui::Color::clearColor());
    m_tableView->setTableFooterView(std::make_shared<ui::View>());
    m_headerView = std::make_shared<HVPacketInfoHeaderViiew>();
    m_tableView->setTableHeaderView(m_headerView);
    // Attached in the constructor because setCellData, which may follow at once, refreshes through
    // this callback.
    m_loader.attach(m_tableView, [this](bool loadMore) { sendPacketInfoRequestLoadMore(loadMore); });
    addSubview(m_tableView);

    m_backButton = hvform::backButton([this] { backEvent(); });
    m_backButton->setAccessibilityIdentifier("packetInfo.back");
    addSubview(m_backButton);
}

std::shared_ptr<HVPacketInfoView> HVPacketInfoView::showInView(ui::View& parent,
    std::shared_ptr<HVIMPacketCellData> cellData)
{
    auto page = std::make_shared<HVPacketInfoView>();
    page->setCellData(std::move(cellData));
    page->setBackgroundColor(hv_mediumDarkBgColor());
    const ui::Rect area(0, 0, parent.bounds().width(), parent.bounds().height());
    // The frame comes before the blur, which takes its size from the page's bounds. The area
    // starts at 0, 0 because the page is placed in the parent's own coordinates.
    page->setFrame(area);
    auto blur = std::make_shared<ui::VisualEffectView>(ui::BlurEffectStyle::Dark, page->bounds());
    blur->setAlpha(0.8);
    // Beneath the list and the back button.
    page->insertSubview(blur, 0);
    parent.addSubview(page);
    return page;
}

void HVPacketInfoView::setCellData(std::shared_ptr<HVIMPacketCellData> cellData)
{
    m_cellData = std::move(cellData);
    // The packet has to be stored first: the request reads its ids from m_cellData.
    m_loader.refresh();
}

void HVPacketInfoView::sendPacketInfoRequestLoadMore(bool loadMore)
{
    const auto& user = HVGlobal::global().userInfo();
    const auto& message = m_cellData ? m_cellData->innerMessage : nullptr;
    // A missing packet, message or user goes out as an empty string and the request is still made.
    // The page number is the loader's at this moment.
    HVParameters parameters = { { "groupId", message ? message->groupID : "" },
        { "userId", user ? user->userId : "" }, { "packetsId", m_cellData ? m_cellData->packet_id : "" },
        { "page", m_loader.page() } };
    // The callbacks hold the page as a plain pointer and may touch it only after the check on this
    // weak one. A shared pointer to the page would instead keep a closed page alive until its
    // reply.
    std::weak_ptr<int> alive = m_alive;
    HVPacketInfoView* page = this;
    HVNetworkHelper::requestPacketReceivedInfoWithParameters(parameters,
        [alive, page, loadMore](bool success, int, const std::string&, const nlohmann::json&,
            const nlohmann::json& data) {
            if (alive.expired())
                return;
            if (!success) {
                // The API client showed the server's message; the running
                // pull ends, and a missing later page is asked for again.
                page->m_loader.missed(loadMore);
                return;
            }
            auto info = std::make_shared<HVPacketInfo>(data.get<HVPacketInfo>());
            // Later pages replace the record too, so the header and the title follow the newest
            // reply while the rows add up.
            page->m_packetInfo = info;
            page->m_headerView->setPacketInfo(info);
            // Merges the rows into m_dataSource and says whether the page brought none. It has to
            // run before arrived, which needs that answer to end the paging.
            const bool empty = page->m_loader.take(loadMore, info->logList, page->m_dataSource);
            page->m_loader.arrived(loadMore, empty);
        },
        [alive, page, loadMore](const HVError&) {
            // A failed transfer ends the pull in the same way as a refusal.
            if (!alive.expired())
                page->m_loader.missed(loadMore);
        });
}

void HVPacketInfoView::backEvent()
{
    removeFromSuperview();
}

std::string HVPacketInfoView::sectionTitle() const
{
    return m_packetInfo ? m_packetInfo->takenSummary() : "";
}

size_t HVPacketInfoView::numberOfRowsInSection(ui::TableView&, size_t)
{
    return m_dataSource.size();
}

std::shared_ptr<ui::TableViewCell> HVPacketInfoView::cellForRowAtIndexPath(ui::TableView& tableView,
    const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<HVPacketInfoCell>(
        tableView.dequeueReusableCell(HVPacketInfoCell::kReuseIdentifier, indexPath));
    // A row past the end of the list returns the cell unfilled rather than reading out of range. A
    // dequeued cell of another class turns into null through the cast.
    if (cell && indexPath.row() < m_dataSource.size())
        cell->setInfo(m_dataSource[indexPath.row()]);
    return cell;
}

std::optional<double> HVPacketInfoView::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return dp(70);
}

std::optional<double> HVPacketInfoView::heightForHeaderInSection(ui::TableView&, size_t)
{
    return dp(44);
}

std::shared_ptr<ui::View> HVPacketInfoView::viewForHeaderInSection(ui::TableView&, size_t)
{
    // A new label for each call carries the title of that moment, so a later reply shows here once
    // the table asks again.
    auto header = std::make_shared<ui::Label>();
    header->setText(sectionTitle());
    header->setTextColor(hv_mediumWhiteColor());
    header->setFont(hv_mediumFontOfSize(13));
    header->setEdgeInsets(ui::EdgeInsets { 0, dp(16), 0, dp(16) });
    return header;
}

void HVPacketInfoView::layoutSubviews()
{
    const ui::Size size = bounds().size;
    // The button ends at dp(45), just above the list, which starts at dp(50).
    m_backButton->setFrame(ui::Rect(dp(30), dp(15), dp(30), dp(30)));
    m_tableView->setFrame(ui::Rect(0, dp(50), size.width, size.height - dp(50)));
    // A fixed height that must hold the avatar, the three texts and the strip; longer texts do not
    // make it grow.
    m_headerView->setFrame(ui::Rect(0, 0, size.width, dp(210)));
    // The table reads its header's height when it lays out.
    m_tableView->setTableHeaderView(m_headerView);
}
