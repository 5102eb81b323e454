#include "platform/account/HVAltAccountPager.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVGameAccountModel.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVMobClickHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVRefresh.h"
#include "platform/core/HVString.h"

#include "os/ui/CollectionView.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

HVParameters hvAltAccountUserParameters()
{
    const auto& user = HVGlobal::global().userInfo();
    return { { "userId", user ? user->userId : std::string() }, { "gameId", HVConfigure::gameId().value_or("") } };
}

void HVAltAccountPager::attach(const std::shared_ptr<ui::CollectionView>& collectionView)
{
    m_collectionView = collectionView;
    hv_addPullToRefreshWithHandler(*collectionView, [this] { refresh(); });
    hv_addPagingRefreshWithHandler(*collectionView, [this] {
        m_currentPage += 1;
        load(true);
    });
}

void HVAltAccountPager::refresh()
{
    m_currentPage = 1;
    load(false);
}

void HVAltAccountPager::endRefresh(bool loadMore)
{
    auto list = m_collectionView.lock();
    if (!list)
        return;
    if (loadMore)
        hv_endPagingRefresh(*list);
    else
        hv_endPullToRefresh(*list);
}

void HVAltAccountPager::load(bool loadMore)
{
    HVParameters parameters = hvAltAccountUserParameters();
    parameters["appId"] = HVConfigure::appId().value_or("");
    parameters["cpsName"] = HVConfigure::chanelName();
    parameters["page"] = m_currentPage;
    const std::weak_ptr<int> alive = m_alive;
    auto takeBack = [this, alive, loadMore] {
        if (alive.expired())
            return;
        if (loadMore)
            m_currentPage -= 1;
        endRefresh(loadMore);
    };
    HVNetworkHelper::requestGameAccountListWithParameters(parameters,
        [this, alive, loadMore, takeBack](bool success, int, const std::string&, const nlohmann::json&,
            const nlohmann::json& data) {
            if (alive.expired())
                return;
            if (!success || !data.is_object() || !data.contains("list")) {
                takeBack();
                return;
            }
            Records records;
            if (data["list"].is_array()) {
                for (const auto& item : data["list"]) {
                    if (item.is_object())
                        records.push_back(std::make_shared<HVGameAccountModel>(item.get<HVGameAccountModel>()));
                }
            }
            auto list = m_collectionView.lock();
            if (!loadMore) {
                m_records = std::move(records);
                if (list) {
                    hv_endPullToRefresh(*list);
                    list->reloadData();
                }
            } else if (!records.empty()) {
                m_records.insert(m_records.end(), records.begin(), records.end());
                if (list) {
                    hv_endPagingRefresh(*list);
                    list->reloadData();
                }
            } else if (list) {
                hv_endRefreshingWithNoMoreData(*list);
            }
        },
        [takeBack](const HVError&) { takeBack(); });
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
            if (added)
                added();
            HVProgressHUD::hv_showSuccess(msg, HVInterfaceHelper::hv_topVisibleWindow().get());
            if (auto list = m_collectionView.lock())
                hv_triggerPullToRefresh(*list);
            HVMobClickHelper::sendClickEventSmallAccount(name);
        });
}
