#include "platform/usercenter/HVGiftSubPageView.h"

#include "platform/core/HVAlertHelper.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVEmptyViewHelper.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVModelMapper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVRefresh.h"
#include "platform/core/HVString.h"
#include "platform/core/HVUserInfo.h"
#include "platform/usercenter/HVGiftCopy.h"
#include "platform/usercenter/HVGiftPageCell.h"
#include "platform/usercenter/HVGiftSubDetailPageView.h"
#include "platform/usercenter/HVRouteHelper.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

struct GiftListRef {
    HVGiftSubPageView* list;
    std::weak_ptr<int> alive;
    HVGiftSubPageView* lock() const { return alive.expired() ? nullptr : list; }
};

HVParameters hvGiftUserParameters()
{
    HVParameters parameters;
    if (const auto& user = HVGlobal::global().userInfo())
        parameters["userId"] = user->userId;
    if (auto gameId = HVConfigure::gameId())
        parameters["gameId"] = *gameId;
    return parameters;
}

} // namespace

HVGiftSubPageView::HVGiftSubPageView(int64_t style)
    : m_style(style)
{
    ui::CollectionViewFlowLayout layout;
    layout.minimumLineSpacing = dp(10);
    layout.minimumInteritemSpacing = 0;
    layout.sectionInset = ui::EdgeInsets { dp(20), dp(20), dp(20), dp(20) };
    m_collectionView = std::make_shared<ui::CollectionView>(ui::Rect(), layout);
    m_collectionView->setBackgroundColor(ui::Color::clearColor());
    m_collectionView->registerClass<HVGiftPageCell>(kReuseIdentifier);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_collectionView->setEmptyStateView(HVEmptyViewHelper::giftEmptyView());
    hv_addPullToRefreshWithHandler(*m_collectionView, [this] { sendGiftListRequest(); });
    addSubview(m_collectionView);
    m_collectionView->reloadData();
    hv_triggerPullToRefresh(*m_collectionView);
}

void HVGiftSubPageView::layoutSubviews()
{
    ui::View::layoutSubviews();
    m_collectionView->setFrame(ui::Rect(0, 0, bounds().width(), bounds().height()));
}

void HVGiftSubPageView::listDidAppear()
{
    if (m_isAutoRefresh)
        hv_triggerPullToRefresh(*m_collectionView);
}

void HVGiftSubPageView::sendGiftListRequest()
{
    HVParameters parameters = hvGiftUserParameters();
    parameters["type"] = m_style == 1 ? "1" : "0";
    GiftListRef weakList { this, m_alive };
    HVNetworkHelper::requestGiftListWithParameters(parameters,
        [weakList](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            HVGiftSubPageView* list = weakList.lock();
            if (!list)
                return;
            if (success && data.is_object() && data.contains("list")) {
                std::vector<std::shared_ptr<HVGiftModel>> records;
                if (data["list"].is_array()) {
                    for (const auto& item : data["list"]) {
                        if (item.is_object())
                            records.push_back(std::make_shared<HVGiftModel>(item.get<HVGiftModel>()));
                    }
                }
                list->m_dataSource = std::move(records);
                list->m_collectionView->reloadData();
            }
            hv_endPullToRefresh(*list->m_collectionView);
            list->m_isAutoRefresh = true;
        },
        [weakList](const HVError&) {
            if (HVGiftSubPageView* list = weakList.lock()) {
                hv_endPullToRefresh(*list->m_collectionView);
                list->m_isAutoRefresh = true;
            }
        });
}

std::shared_ptr<HVGiftModel> HVGiftSubPageView::listedGift(const std::string& giftId) const
{
    const auto found = std::find_if(m_dataSource.begin(), m_dataSource.end(),
        [&](const std::shared_ptr<HVGiftModel>& gift) { return gift->giftId == giftId; });
    return found == m_dataSource.end() ? nullptr : *found;
}

void HVGiftSubPageView::removeGift(const std::string& giftId)
{
    const auto found = std::find_if(m_dataSource.begin(), m_dataSource.end(),
        [&](const std::shared_ptr<HVGiftModel>& gift) { return gift->giftId == giftId; });
    if (found != m_dataSource.end())
        m_dataSource.erase(found);
}

void HVGiftSubPageView::sendGiftReceivedRequestWithIndexPath(const ui::IndexPath& indexPath)
{
    if (indexPath.item >= m_dataSource.size())
        return;
    sendGiftReceivedRequestWithGiftId(m_dataSource[indexPath.item]->giftId);
}

void HVGiftSubPageView::sendGiftReceivedRequestWithGiftId(const std::string& giftId)
{
    // A pack that left the list (claimed from a detail page still open, or
    // gone after a reload) is not claimed again, nor is another one.
    const auto gift = listedGift(giftId);
    if (!gift)
        return;
    const auto& user = HVGlobal::global().userInfo();
    if (gift->is_vip && !(user && user->isMonthcard_vip())) {
        HVRouteHelper::jumpMonthCardPage();
        return;
    }
    auto window = HVInterfaceHelper::hv_topVisibleWindow();
    if (gift->remain_num <= 0) {
        HVProgressHUD::hv_showWarn("礼包已领完！", window.get());
        return;
    }
    HVProgressHUD::hv_showLoading("领取中...", window.get());
    HVParameters parameters = hvGiftUserParameters();
    parameters["giftId"] = giftId;
    GiftListRef weakList { this, m_alive };
    HVNetworkHelper::requestGiftReceivedWithParameters(parameters,
        [weakList, giftId](bool success, int, const std::string& msg, const nlohmann::json&, const nlohmann::json& data) {
            if (!success)
                return;
            // A success without a code changes nothing, but the loading
            // indicator must not stay.
            HVProgressHUD::hv_hide();
            if (!data.is_object() || !data.contains("giftCode"))
                return;
            HVGiftSubPageView* list = weakList.lock();
            if (!list)
                return;
            HVProgressHUD::hv_showSuccess(msg, HVInterfaceHelper::hv_topVisibleWindow().get());
            list->removeGift(giftId);
            list->m_collectionView->reloadData();
            list->showGiftCodeAlertWithGiftCode(hv_descriptionOf(data["giftCode"]));
        });
}

void HVGiftSubPageView::showGiftCodeAlertWithGiftCode(const std::string& giftCode)
{
    auto alert = HVAlertHelper::alertWithTitle("礼包码", "礼包码：" + giftCode, std::string("关闭"), "复制", nullptr,
        [giftCode](ui::PopupPresenter& presenter) {
            if (hv_isEmptyString(giftCode))
                return;
            hv_giftCopyText(giftCode);
            presenter.dismiss();
        });
    if (auto window = HVInterfaceHelper::hv_topVisibleWindow())
        alert->showInView(*window);
}

std::function<void()> HVGiftSubPageView::claimBlockFor(const std::string& giftId)
{
    GiftListRef weakList { this, m_alive };
    return [weakList, giftId] {
        if (HVGiftSubPageView* list = weakList.lock())
            list->sendGiftReceivedRequestWithGiftId(giftId);
    };
}

size_t HVGiftSubPageView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_dataSource.size();
}

std::shared_ptr<ui::CollectionViewCell> HVGiftSubPageView::cellForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVGiftPageCell>(collectionView.dequeueReusableCell(kReuseIdentifier, indexPath));
    if (!cell || indexPath.item >= m_dataSource.size())
        return cell;
    const auto& gift = m_dataSource[indexPath.item];
    gift->received = m_style == 1;
    cell->setModel(gift);
    cell->setReceivedBlock(claimBlockFor(gift->giftId));
    return cell;
}

std::optional<ui::Size> HVGiftSubPageView::sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&)
{
    return ui::Size(collectionView.frame().width() - dp(40), dp(66));
}

void HVGiftSubPageView::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    if (indexPath.item >= m_dataSource.size())
        return;
    const auto& gift = m_dataSource[indexPath.item];
    gift->received = m_style == 1;
    auto page = std::make_shared<HVGiftSubDetailPageView>();
    page->setModel(gift);
    page->setReceivedBlock(claimBlockFor(gift->giftId));
    if (auto controller = HVInterfaceHelper::userController())
        controller->pushView(page, true);
}
