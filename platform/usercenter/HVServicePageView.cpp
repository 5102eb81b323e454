#include "platform/usercenter/HVServicePageView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVString.h"
#include "platform/core/HVViewFrame.h"
#include "platform/usercenter/HVQQHelper.h"
#include "platform/usercenter/HVRouteHelper.h"
#include "platform/usercenter/HVServiceCell.h"
#include "platform/usercenter/HVServiceOfficialView.h"
#include "platform/usercenter/HVUserController.h"

#include "os/foundation/Pasteboard.h"
#include "os/foundation/Transcript.h"
#include "os/ui/Application.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"

#include <nlohmann/json.hpp>

namespace {

constexpr double kServiceHeaderHeight = 180;

} // namespace

HVServicePageView::HVServicePageView()
{
    setBackgroundColor(hv_themeBgColor());
    m_backButton = hvform::backButton([this] { backEvent(); });
    m_backButton->setAccessibilityIdentifier("hv_service_back");
    m_titleLabel = hvform::titleLabel("客服");
    m_collectionView = std::make_shared<ui::CollectionView>();
    m_collectionView->setBackgroundColor(ui::Color::clearColor());
    m_collectionView->registerClass<HVServiceCell>(HVServiceCell::kReuseIdentifier);
    m_collectionView->registerClass<HVServiceOfficialView>(HVServiceOfficialView::kReuseIdentifier);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    addSubview(m_backButton);
    addSubview(m_titleLabel);
    addSubview(m_collectionView);
    sendServiceInfoRequest();
}

void HVServicePageView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    layoutUI();
}

void HVServicePageView::layoutUI()
{
    const ui::Size size = bounds().size;
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    const ui::Size title = m_titleLabel->sizeThatFits(ui::Size(0, 0));
    m_titleLabel->setFrame(ui::Rect((size.width - title.width) / 2, hv_centerY(*m_backButton) - title.height / 2,
        title.width, title.height));
    const double top = hv_bottom(*m_backButton) + dp(20);
    m_collectionView->setFrame(ui::Rect(0, top, size.width, size.height - top));
}

void HVServicePageView::sendServiceInfoRequest()
{
    HVParameters parameters = { { "cpsName", HVConfigure::chanelName() } };
    std::weak_ptr<int> alive = m_alive;
    HVServicePageView* page = this;
    // A refused reply has had its toast from the client; a failed request
    // leaves the page with its header and no rows.
    HVNetworkHelper::requestServiceWithParameters(parameters,
        [alive, page](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            if (alive.expired() || !success)
                return;
            page->m_serviceInfo = data.is_object() ? data.get<HVServiceInfo>() : HVServiceInfo {};
            page->setupCellDatas();
            page->m_collectionView->reloadData();
        },
        [](const HVError&) {});
}

void HVServicePageView::setupCellDatas()
{
    std::vector<std::shared_ptr<HVServiceCellData>> rows;
    const HVServiceInfo info = m_serviceInfo.value_or(HVServiceInfo {});
    const std::pair<HVServiceType, const std::string*> channels[] = { { HVServiceTypeQQ, &info.qq },
        { HVServiceTypeQQGroup, &info.qqqun }, { HVServiceTypeWeChat, &info.weixin } };
    for (const auto& [type, value] : channels) {
        if (hv_isEmptyString(*value))
            continue;
        auto row = std::make_shared<HVServiceCellData>();
        row->serviceType = type;
        row->service = *value;
        rows.push_back(std::move(row));
    }
    auto complaint = std::make_shared<HVServiceCellData>();
    complaint->serviceType = HVServiceTypeComplaint;
    rows.push_back(std::move(complaint));
    m_dataSource = std::move(rows);
}

void HVServicePageView::backEvent()
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}

size_t HVServicePageView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_dataSource.size();
}

std::shared_ptr<ui::CollectionViewCell> HVServicePageView::cellForItemAtIndexPath(ui::CollectionView& collectionView,
    const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<HVServiceCell>(
        collectionView.dequeueReusableCell(HVServiceCell::kReuseIdentifier, indexPath));
    if (cell && indexPath.item < m_dataSource.size())
        cell->setCellData(m_dataSource[indexPath.item]);
    return cell;
}

std::shared_ptr<ui::ReusableView> HVServicePageView::viewForSupplementaryElement(ui::CollectionView& collectionView,
    ui::SupplementaryKind kind, const ui::IndexPath& indexPath)
{
    if (kind != ui::SupplementaryKind::Header)
        return nullptr;
    auto header = std::dynamic_pointer_cast<HVServiceOfficialView>(collectionView.dequeueReusableSupplementaryView(
        kind, HVServiceOfficialView::kReuseIdentifier, indexPath));
    if (!header) {
        header = std::make_shared<HVServiceOfficialView>(
            ui::Rect(0, 0, bounds().width() - dp(32), dp(kServiceHeaderHeight)));
    }
    header->setOfficiaURL(m_serviceInfo ? m_serviceInfo->official : std::string());
    return header;
}

std::optional<ui::Size> HVServicePageView::sizeForItemAtIndexPath(ui::CollectionView& collectionView,
    const ui::IndexPath&)
{
    return ui::Size(collectionView.bounds().width() - dp(32), dp(50));
}

std::optional<ui::EdgeInsets> HVServicePageView::insetForSectionAtIndex(ui::CollectionView&, size_t)
{
    return ui::EdgeInsets { dp(10), dp(16), dp(20), dp(16) };
}

std::optional<double> HVServicePageView::minimumLineSpacingForSectionAtIndex(ui::CollectionView&, size_t)
{
    return dp(10);
}

std::optional<double> HVServicePageView::minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, size_t)
{
    return 0.0;
}

std::optional<ui::Size> HVServicePageView::referenceSizeForHeaderInSection(ui::CollectionView& collectionView, size_t)
{
    return ui::Size(collectionView.bounds().width() - dp(32), dp(kServiceHeaderHeight));
}

void HVServicePageView::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    if (indexPath.item >= m_dataSource.size())
        return;
    const HVServiceCellData& row = *m_dataSource[indexPath.item];
    switch (row.serviceType) {
    case HVServiceTypeQQ:
        HVQQHelper::joinQQConversationWithNumber(row.service);
        break;
    case HVServiceTypeQQGroup:
        HVQQHelper::joinGroup(row.service, row.qunkeyios);
        break;
    case HVServiceTypeComplaint:
        // A missing app has had its download prompt with this message.
        if (HVRouteHelper::isInstallGameBoxWithAlertMessage("使用投诉反馈功能需要下载游戏盒子，是否立即下载？"))
            HVRouteHelper::jumpRouteCoulmn(HVRouteHelper::kColumnPersonal, HVRouteHelper::gameBoxScreen("feedback"),
                std::nullopt, HVGameBoxLogin::Needed);
        break;
    default:
        copyWechatAndOpen(row.service);
        break;
    }
}

void HVServicePageView::copyWechatAndOpen(const std::string& wechatId)
{
    // The id is copied first, so the player has it even without WeChat.
    if (foundation::Pasteboard* pasteboard = foundation::Pasteboard::general()) {
        pasteboard->setString(wechatId);
        foundation::Transcript::shared().record("pasteboard", { { "text", wechatId } });
    }
    ui::Application& application = ui::Application::shared();
    if (application.canOpenURL("weixin://"))
        application.openURL("weixin://");
    else
        HVProgressHUD::hv_showWarn("请先安装微信客户端！", nullptr);
}
