/*
 * Decides what a tap on a packet card in the chat opens. A blank id ends in a warning, and a
 * packet already marked goes straight to the receivers page. Otherwise the platform's answer,
 * reduced to one step by HVPacketStatus::next, picks the receivers page, the open card or nothing.
 * A packet found taken and a share taken on the card both end in markHandled and a redraw of the
 * row, so that a later tap can skip the request. No state is kept here between taps.
 */
#include "platform/im_chat/HVPacketOpener.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVUserInfo.h"
#include "platform/im_chat/HVCustomMessageCellData.h"
#include "platform/im_chat/HVPacketInfoView.h"
#include "platform/im_chat/HVPacketStatus.h"
#include "platform/im_chat/HVPacketView.h"

#include "vendors/im/V2TIMManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace {

bool isBlankPacketId(const std::string& id)
{
    // An empty id counts as blank, since all_of is true for an empty range. The unsigned char
    // matters: isspace is undefined for negative values, which bytes of UTF-8 text can give.
    return std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

void openPacketCard(ui::View& chatPage, const std::shared_ptr<HVIMPacketCellData>& cellData,
    const HVPacketStatus& status, HVPacketOpener::ReloadRow reloadRow)
{
    ui::View* parent = chatPage.superview();
    if (!parent)
        return;
    auto card = std::make_shared<HVPacketView>();
    card->setCellData(cellData);
    card->setStatus(status);
    card->setFrame(parent->bounds());
    card->setBackgroundColor(hv_mediumDarkBgColor());
    // The card reports 1 for a taken share, which is the value isHandled looks for. The block owns
    // its copies of the packet and the callback, so it can run long after this call.
    card->setReceivedBlock([cellData, reloadRow = std::move(reloadRow)](int64_t received) {
        HVPacketOpener::markHandled(*cellData, static_cast<int32_t>(received));
        if (reloadRow)
            reloadRow();
    });
    parent->addSubview(card);
}

} // namespace

void HVPacketOpener::openPacketWithCellData(const std::shared_ptr<ui::View>& chatPage,
    const std::shared_ptr<HVIMPacketCellData>& cellData, ReloadRow reloadRow)
{
    if (!chatPage || !cellData)
        return;
    // Tested before the mark, so a marked packet without an id warns as well.
    if (isBlankPacketId(cellData->packet_id)) {
        HVProgressHUD::hv_showWarn("该福包不存在", nullptr);
        return;
    }
    if (isHandled(*cellData)) {
        enterToPacketDetailViewWithCellData(*chatPage, cellData);
        return;
    }
    const auto& user = HVGlobal::global().userInfo();
    HVParameters parameters = { { "userId", user ? user->userId : "" }, { "packetsId", cellData->packet_id } };
    // The answer holds the chat page and the packet until it has run, so a
    // packet found taken is marked even after the page went away.
    HVNetworkHelper::requestCheckPacketStatusWithParameters(parameters,
        [chatPage, cellData, reloadRow = std::move(reloadRow)](bool success, int, const std::string&,
            const nlohmann::json&, const nlohmann::json& data) {
            // A refused check leaves the packet unmarked, and the next tap asks again.
            if (!success)
                return;
            const HVPacketStatus status = data.get<HVPacketStatus>();
            switch (status.next()) {
            case HVPacketStatus::Next::ReceiversPage:
                enterToPacketDetailViewWithCellData(*chatPage, cellData);
                // The mark comes before the redraw, so that the row can show it.
                markHandled(*cellData, 1);
                if (reloadRow)
                    reloadRow();
                break;
            case HVPacketStatus::Next::OpenCard:
                // No mark yet: the player may close the card without taking a share. The card's
                // received block sets it after a take.
                openPacketCard(*chatPage, cellData, status, reloadRow);
                break;
            case HVPacketStatus::Next::Nothing:
                break;
            }
        });
}

std::shared_ptr<HVPacketInfoView> HVPacketOpener::enterToPacketDetailViewWithCellData(ui::View& chatPage,
    const std::shared_ptr<HVIMPacketCellData>& cellData)
{
    ui::View* parent = chatPage.superview();
    if (!parent)
        return nullptr;
    return HVPacketInfoView::showInView(*parent, cellData);
}

bool HVPacketOpener::isHandled(const HVIMPacketCellData& cellData)
{
    // A packet without a message is never handled, so each tap on it asks the platform. Values
    // other than 1 count as not handled.
    return cellData.innerMessage && cellData.innerMessage->localCustomInt == 1;
}

void HVPacketOpener::markHandled(const HVIMPacketCellData& cellData, int32_t value)
{
    if (cellData.innerMessage)
        vendors::im::V2TIMManager::sharedInstance().setLocalCustomInt(*cellData.innerMessage, value);
}
