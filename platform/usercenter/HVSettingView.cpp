#include "platform/usercenter/HVSettingView.h"

#include "platform/core/HVAlertHelper.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFeature.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVPageRoute.h"
#include "platform/core/HVString.h"
#include "platform/usercenter/HVAgreementListView.h"
#include "platform/usercenter/HVCommonCollectionCell.h"
#include "platform/usercenter/HVRouteHelper.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Window.h"

namespace {

constexpr const char* kSettingBindRow = "手机绑定";
constexpr const char* kSettingPasswordRow = "登录密码";
constexpr const char* kSettingAgreementRow = "隐私与协议";
constexpr const char* kSettingCancellationRow = "账号注销";

// The number counts when the user record has one that is not blank; read at
// every use, since a binding can bring one at any time.
bool settingHasMobile()
{
    const auto& user = HVGlobal::global().userInfo();
    return user && !hv_isEmptyString(user->mobile);
}

std::shared_ptr<HVCommonCollectionCellData> settingRow(std::string name, std::optional<std::string> content,
    HVCommonCellType type, bool arrow)
{
    auto row = std::make_shared<HVCommonCollectionCellData>();
    row->name = std::move(name);
    row->content = std::move(content);
    row->type = type;
    row->showArrow = arrow;
    return row;
}

void pushSettingPage(std::shared_ptr<HVBaseView> page)
{
    auto controller = HVInterfaceHelper::userController();
    if (page && controller)
        controller->pushView(std::move(page), true);
}

} // namespace

HVSettingView::HVSettingView()
{
    setBackgroundColor(hv_themeBgColor());
    HVNotification::registerNotification(HVNotification_BindMobile, this,
        [this](const foundation::Notification&) { setupDataSources(); });
    setupUI();
    setupDataSources();
}

HVSettingView::~HVSettingView()
{
    HVNotification::unRegisterAllNotificationObserver(this);
}

void HVSettingView::setupUI()
{
    m_backButton = hvform::backButton([this] { backEvent(); });
    m_titleLabel = hvform::titleLabel("更多设置");
    m_collectionView = hv_makeCommonList(this, this);
    addSubview(m_backButton);
    addSubview(m_titleLabel);
    addSubview(m_collectionView);
}

void HVSettingView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    hv_layoutCommonListPage(*m_backButton, *m_titleLabel, *m_collectionView, bounds().size);
}

void HVSettingView::setupDataSources()
{
    const auto& feature = HVFeatureSettingHelper::defaultFeature().feature();
    const HVFeature switches = feature ? *feature : HVFeature {};
    const bool hasMobile = settingHasMobile();
    std::vector<std::shared_ptr<HVCommonCollectionCellData>> rows;
    if (!hasMobile && switches.bindMobile)
        rows.push_back(settingRow(kSettingBindRow, std::string("立即绑定"), HVCommonCellType::PanelPage, true));
    if (hasMobile && switches.changePassword)
        rows.push_back(settingRow(kSettingPasswordRow, std::nullopt, HVCommonCellType::PanelPage, true));
    rows.push_back(settingRow(kSettingAgreementRow, std::nullopt, HVCommonCellType::PanelPage, true));
    rows.push_back(settingRow(kSettingCancellationRow, std::nullopt, HVCommonCellType::GameBox, true));
    rows.push_back(settingRow("关于", "版本号：" + HVConfigure::currentVersion() + "(" + hv_appVersion() + ")",
        HVCommonCellType::Information, false));
    m_dataSource = std::move(rows);
    m_collectionView->reloadData();
}

void HVSettingView::backEvent()
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}

size_t HVSettingView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_dataSource.size();
}

std::shared_ptr<ui::CollectionViewCell> HVSettingView::cellForItemAtIndexPath(ui::CollectionView& collectionView,
    const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVCommonCollectionCell>(
        collectionView.dequeueReusableCell(HVCommonCollectionCell::kReuseIdentifier, indexPath));
    if (cell && indexPath.item < m_dataSource.size())
        cell->setCellData(m_dataSource[indexPath.item]);
    return cell;
}

void HVSettingView::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    if (indexPath.item >= m_dataSource.size())
        return;
    const auto row = m_dataSource[indexPath.item];
    if (row->type == HVCommonCellType::GameBox && row->name == kSettingCancellationRow) {
        if (HVRouteHelper::isInstallGameBoxWithAlertMessage("使用账号注销功能需要下载游戏盒子，是否立即下载？")) {
            HVRouteHelper::jumpRouteCoulmn(HVRouteHelper::kColumnPersonal,
                HVRouteHelper::gameBoxScreen("accountCancellation"), std::nullopt, HVGameBoxLogin::Needed);
        }
        return;
    }
    if (row->type != HVCommonCellType::PanelPage)
        return;
    if (row->name == kSettingAgreementRow) {
        pushSettingPage(std::make_shared<HVAgreementListView>());
    } else if (row->name == kSettingPasswordRow) {
        if (settingHasMobile())
            pushSettingPage(HVPageRoute::makePage(HVPageName::ResetPassword));
        else
            showBindAlert();
    } else if (row->name == kSettingBindRow && !settingHasMobile()) {
        pushSettingPage(HVPageRoute::makePage(HVPageName::BindPhone));
    }
}

void HVSettingView::showBindAlert()
{
    auto alert = HVAlertHelper::alertWithTitle("温馨提示", "修改密码需要绑定手机号,您尚未绑定手机号, 是否立即绑定?",
        std::string("等会"), "立即绑定", nullptr, [](ui::PopupPresenter& popup) {
            popup.dismiss();
            pushSettingPage(HVPageRoute::makePage(HVPageName::BindPhone));
        });
    if (auto window = HVInterfaceHelper::hv_topVisibleWindow())
        alert->showInView(*window);
}

std::optional<ui::Size> HVSettingView::sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&)
{
    return hv_commonRowSize(collectionView);
}

std::optional<ui::EdgeInsets> HVSettingView::insetForSectionAtIndex(ui::CollectionView&, size_t)
{
    return hv_commonRowInsets();
}

std::optional<double> HVSettingView::minimumLineSpacingForSectionAtIndex(ui::CollectionView&, size_t)
{
    return hv_commonRowSpacing();
}

std::optional<double> HVSettingView::minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, size_t)
{
    return 0.0;
}
