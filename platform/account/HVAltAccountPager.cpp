/*
 * Fetches the player's alt accounts one page at a time and adds new ones by name. The loader holds
 * the current page number and calls back into load, which sends that number and reports the
 * outcome through took or missed; m_records is handed to took together with the parsed rows.
 * Adding an account never edits the records directly: it triggers a refresh, so the list shown
 * comes from the server again.
 */
#include "platform/account/HVAltAccountPager.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVGameAccountModel.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVListReply.h"
#include "platform/core/HVMobClickHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVString.h"

#include "os/ui/CollectionView.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

HVParameters hvAltAccountUserParameters()
{
    // With no signed-in user the fields are still present, with userId as an empty string, so
    // callers can add to the map without a check.
    const auto& user = HVGlobal::global().userInfo();
    return { { "userId", user ? user->userId : std::string() }, { "gameId", HVConfigure::gameId().value_or("") } };
}

void HVAltAccountPager::attach(const std::shared_ptr<ui::CollectionView>& collectionView)
{
    m_loader.attach(collectionView, [this](bool loadMore) { load(loadMore); });
}

void HVAltAccountPager::refresh()
{
    m_loader.refresh();
}

void HVAltAccountPager::load(bool loadMore)
{
    HVParameters parameters = hvAltAccountUserParameters();
    parameters["appId"] = HVConfigure::appId().value_or("");
    parameters["cpsName"] = HVConfigure::chanelName();
    parameters["page"] = m_loader.page();
    // The callbacks capture a raw this, which is valid only while m_alive exists. The weak pointer
    // expires with the pager, so each path tests it before touching a member.
    const std::weak_ptr<int> alive = m_alive;
    auto notLoaded = [this, alive, loadMore] {
        if (!alive.expired())
            m_loader.missed(loadMore);
    };
    HVNetworkHelper::requestGameAccountListWithParameters(parameters,
        [this, alive, loadMore, notLoaded](bool success, int, const std::string&, const nlohmann::json&,
            const nlohmann::json& data) {
            if (alive.expired())
                return;
            // A reply that fails this check is treated like a failed request: missed is called and
            // m_records is left alone here.
            if (!hv_replyHasList(success, data)) {
                notLoaded();
                return;
            }
            m_loader.took(loadMore, hv_recordsOfList<HVGameAccountModel>(data["list"]), m_records);
        },
        [notLoaded](const HVError&) { notLoaded(); });
}

void HVAltAccountPager::addAccount(const std::string& name, std::function<void()> added)
{
    if (!hv_vaildUserChineseAccountName(name)) {
        HVProgressHUD::hv_showWarn("小号名需2～6位中文字符！", HVInterfaceHelper::hv_topVisibleWindow().get());
        return;
    }
    HVParameters parameters = hvAltAccountUserParameters();
    parameters["appId"] = HVConfigure::appId().value_or("");
    parameters["cpsName"] = HVConfigure::chanelName();
    parameters["nickname"] = name;
    HVProgressHUD::hv_showLoading("请稍后...", HVInterfaceHelper::hv_topVisibleWindow().get());
    const std::weak_ptr<int> alive = m_alive;
    HVNetworkHelper::requestAddGameAccountWithParameters(parameters,
        [this, alive, name, added = std::move(added)](
            bool success, int, const std::string& msg, const nlohmann::json&, const nlohmann::json&) {
            if (alive.expired() || !success)
                return;
            HVProgressHUD::hv_hide();
            // Runs before the message is shown, and the top window is looked up again afterwards,
            // because the callback may change which window is on top.
            if (added)
                added();
            HVProgressHUD::hv_showSuccess(msg, HVInterfaceHelper::hv_topVisibleWindow().get());
            m_loader.triggerRefresh();
            HVMobClickHelper::sendClickEventSmallAccount(name);
        });
}
