/*
 * Shows the player's alt accounts as a list and lets them add one, drop the default, or go on to
 * the sell and recycle screens. The constructor builds the views, attaches the pager to the list
 * and triggers a pull-to-refresh; from then on the data source methods read the pager's records.
 * Changes of the default, from a row or from this page, share one static request guarded by one
 * flag. Callbacks that need the page reach it through PageRef and do nothing once it is gone.
 */
#include "platform/account/HVAccountManagementView.h"

#include "platform/account/HVAccountManagementCell.h"
#include "platform/core/HVAlertButton.h"
#include "platform/core/HVAlertView.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVEmptyViewHelper.h"
#include "platform/core/HVFeature.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVMobClickHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVRefresh.h"
#include "platform/core/HVString.h"
#include "platform/core/HVViewLayers.h"
#include "platform/usercenter/HVRouteHelper.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/PopupPresenter.h"
#include "os/ui/TextField.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

namespace {

const ui::Color kManagementAlertBlue = ui::Color::rgba(0, 122 / 255.0, 1);
const ui::Color kManagementAlertRed = ui::Color::rgba(1, 59 / 255.0, 48 / 255.0);

// One flag for the whole process, shared by the rows and the page's cancel button, so it outlives
// a page closed during a request. It is a plain bool, so requests and replies must run on the same
// thread.
bool managementDefaultInFlight = false;

HVFeature managementSwitches()
{
    // Returns a copy, and a default-built HVFeature when no feature record is there, so callers
    // need no null check.
    const auto& feature = HVFeatureSettingHelper::defaultFeature().feature();
    return feature ? *feature : HVFeature {};
}


std::shared_ptr<ui::Button> managementButton(const std::string& title, double fontSize)
{
    auto button = std::make_shared<ui::Button>();
    button->setTitle(title);
    button->setTitleFont(hv_regularFontOfSize(fontSize));
    button->setTitleColor(hv_themeColor());
    button->setBackgroundColor(hv_mediumDarkBgColor());
    return button;
}

} // namespace

// The page while it lives: the first load starts in the constructor, before
// the page can hand out a shared pointer to itself.
struct HVAccountManagementView::PageRef {
    // Read this pointer only through lock(); it is not cleared when the page goes.
    HVAccountManagementView* page;
    // Only the lifetime of the int matters, not its value: it expires when the page's m_alive is
    // released.
    std::weak_ptr<int> alive;
    // Unlike std::weak_ptr::lock, this does not keep the page alive, so use the result at once and
    // do not store it.
    HVAccountManagementView* lock() const { return alive.expired() ? nullptr : page; }
};

bool HVAccountManagementView::sendDefaultAccountRequest(const std::string& altAccount, std::function<void()> accepted)
{
    // A second request is dropped, not queued; false tells the caller that accepted will not run.
    if (managementDefaultInFlight)
        return false;
    // Both the reply and the error callback reset this flag. An exit that left it set would block
    // every later change of the default until the process ends.
    managementDefaultInFlight = true;
    HVParameters parameters = hvAltAccountUserParameters();
    // An empty name asks for the default to be removed, which is how cancelButtonEvent uses it.
    parameters["altAccount"] = altAccount;
    HVNetworkHelper::requestDefaultGameAccountWithParameters(parameters,
        [accepted = std::move(accepted)](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json&) {
            // Cleared before accepted runs and for refused replies too, so accepted may itself
            // start another request.
            managementDefaultInFlight = false;
            if (success && accepted)
                accepted();
        },
        [](const HVError&) { managementDefaultInFlight = false; });
    return true;
}

bool HVAccountManagementView::isSettingDefault()
{
    return managementDefaultInFlight;
}

bool HVAccountManagementView::userHasDefault()
{
    const auto& user = HVGlobal::global().userInfo();
    // A default record with an empty username counts as no default.
    return user && user->altaccount && !hv_isEmptyString(user->altaccount->username);
}

HVAccountManagementView::HVAccountManagementView()
{
    setBackgroundColor(hv_themeBgColor());
    setupUI();
    // Has to follow setupUI, which creates the list and attaches the pager to it.
    hv_triggerPullToRefresh(*m_collectionView);
}

void HVAccountManagementView::setupUI()
{
    m_backButton = hvform::backButton([this] { backEvent(); });
    m_titleLabel = hvform::titleLabel("小号管理");

    m_addButton = managementButton("+增加小号", 14);
    m_addButton->addTouchUpInsideAction([this](ui::Button&) { addButtonEvent(); });
    m_cancelButton = managementButton("取消默认", 14);
    m_cancelButton->addTouchUpInsideAction([this](ui::Button&) { cancelButtonEvent(); });
    // Whether "取消默认" shows is decided once, when the page is built.
    m_cancelButton->setHidden(!userHasDefault());

    ui::CollectionViewFlowLayout layout;
    // The frame starts empty; layoutUI sets it once the page has a size.
    m_collectionView = std::make_shared<ui::CollectionView>(ui::Rect(), layout);
    m_collectionView->setBackgroundColor(ui::Color::clearColor());
    m_collectionView->registerClass<HVAccountManagementCell>(HVAccountManagementCell::kReuseIdentifier);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_collectionView->setEmptyStateView(HVEmptyViewHelper::normalEmptyView());
    m_pager.attach(m_collectionView);

    // The switches are read once, while the page is built. A button whose switch is off is not
    // created and its pointer stays null, which the loops here and in layoutUI allow for.
    const HVFeature switches = managementSwitches();
    if (switches.altAccountRecovery) {
        m_recyleButton = managementButton("回收", 13);
        m_recyleButton->addTouchUpInsideAction([this](ui::Button&) { recyleButtonEvent(); });
    }
    if (switches.altAccountSell) {
        m_sellButton = managementButton("出售", 13);
        m_sellButton->addTouchUpInsideAction([this](ui::Button&) { sellButtonEvent(); });
    }

    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_backButton, m_titleLabel, m_addButton, m_cancelButton, m_collectionView, m_recyleButton, m_sellButton }) {
        if (view)
            addSubview(view);
    }
}

void HVAccountManagementView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    layoutUI();
}

void HVAccountManagementView::layoutUI()
{
    const ui::Size size = bounds().size;
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    hvform::layoutTitle(*m_titleLabel, *m_backButton, size.width);

    // Half of the 30 height is taken off, which centres the buttons on the title.
    const double topButtonY = m_titleLabel->frame().midY() - dp(15);
    // Slots fill from the right edge, each 46 wide with 10 after it. For a width of 400, the first
    // button spans 344 to 390 and the second 288 to 334.
    double slot = size.width - dp(56);
    for (ui::Button* button : { m_recyleButton.get(), m_sellButton.get() }) {
        // A missing button uses up no slot, so the sell button moves to the edge when there is no
        // recycle button.
        if (!button)
            continue;
        button->setFrame(ui::Rect(slot, topButtonY, dp(46), dp(30)));
        hv_addRoundedCorners(*button, ui::kRectCornerAll, ui::Size(dp(4), dp(4)));
        slot -= dp(56);
    }

    const double listTop = m_titleLabel->frame().maxY() + dp(20);
    // The 60 left below the list holds the bottom buttons: 10 of gap, 30 of button and 20 of
    // margin.
    m_collectionView->setFrame(ui::Rect(0, listTop, size.width, size.height - listTop - dp(60)));

    const double bottomY = size.height - dp(50);
    if (userHasDefault()) {
        // The pair is centred with 10 between: for a width of 400, the add button spans 105 to 195
        // and the cancel button 205 to 295.
        m_addButton->setFrame(ui::Rect(size.width / 2 - dp(95), bottomY, dp(90), dp(30)));
        m_cancelButton->setFrame(ui::Rect(size.width / 2 + dp(5), bottomY, dp(90), dp(30)));
    } else {
        m_addButton->setFrame(ui::Rect(size.width / 2 - dp(45), bottomY, dp(90), dp(30)));
        m_cancelButton->setFrame(ui::Rect(size.width / 2 + dp(5), bottomY, dp(90), dp(30)));
    }
    hv_addRoundedCorners(*m_addButton, ui::kRectCornerAll, ui::Size(dp(8), dp(8)));
    hv_addRoundedCorners(*m_cancelButton, ui::kRectCornerAll, ui::Size(dp(8), dp(8)));
}

void HVAccountManagementView::sendGameAccountListRequestWithLoadMore(bool loadMore)
{
    m_pager.load(loadMore);
}

size_t HVAccountManagementView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_pager.records().size();
}

std::shared_ptr<ui::CollectionViewCell> HVAccountManagementView::cellForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath)
{
    // The static cast holds because HVAccountManagementCell is the class registered under this
    // identifier; another class there would need another cast.
    auto cell = std::static_pointer_cast<HVAccountManagementCell>(
        collectionView.dequeueReusableCell(HVAccountManagementCell::kReuseIdentifier, indexPath));
    // An index beyond the current records leaves the cell with the model it had, instead of
    // reading past the end.
    if (cell && indexPath.item < m_pager.records().size())
        cell->setModel(m_pager.records()[indexPath.item]);
    return cell;
}

std::optional<ui::Size> HVAccountManagementView::sizeForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&)
{
    // The 32 is the left and right section insets of 16 each, so one cell fills a line; change
    // both together.
    return ui::Size(bounds().width() - dp(32), dp(70));
}

std::optional<ui::EdgeInsets> HVAccountManagementView::insetForSectionAtIndex(ui::CollectionView&, size_t)
{
    return ui::EdgeInsets { 0, dp(16), dp(20), dp(16) };
}

std::optional<double> HVAccountManagementView::minimumLineSpacingForSectionAtIndex(ui::CollectionView&, size_t)
{
    return dp(10);
}

std::optional<double> HVAccountManagementView::minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, size_t)
{
    return 0.0;
}

void HVAccountManagementView::backEvent()
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}

void HVAccountManagementView::addButtonEvent()
{
    auto alert = std::make_shared<HVAlertView>("增加小号", std::string(), "小号名（2～6位中文）", dp(280));
    // The buttons start without a block because theirs refer to the popup and the card, and the
    // popup is built only after the buttons have joined the card.
    auto cancel = HVAlertButton::buttonWithTitle("取消", nullptr);
    cancel->setTitleColor(kManagementAlertBlue);
    auto confirm = HVAlertButton::buttonWithTitle("确定", nullptr);
    confirm->setTitleColor(kManagementAlertRed);
    alert->adjoinWithLeftAction(cancel, confirm);
    auto popup = std::make_shared<ui::PopupPresenter>(alert, alert->frame().size);
    popup->setPresentationStyle(ui::PopupPresentationStyle::FadeGrow);
    popup->setDismissOnMaskTouched(true);
    popup->setFollowsKeyboard(true);
    // The blocks hold weak references: the popup is built on the card that carries these buttons,
    // so a strong one could keep them all alive in a cycle.
    std::weak_ptr<ui::PopupPresenter> weakPopup = popup;
    cancel->setButtonClickedBlock([weakPopup](HVAlertButton&) {
        if (auto shown = weakPopup.lock())
            shown->dismiss();
    });
    PageRef weakPage { this, m_alive };
    std::weak_ptr<ui::View> weakAlert = alert;
    confirm->setButtonClickedBlock([weakPage, weakAlert](HVAlertButton&) {
        HVAccountManagementView* page = weakPage.lock();
        auto card = std::static_pointer_cast<HVAlertView>(weakAlert.lock());
        // Confirming does not close the popup; it stays up with the typed name until the pager's
        // callback dismisses it.
        if (page && card && card->inputTextField())
            page->sendAddAccountRequestWithAccountName(card->inputTextField()->text());
    });
    // Kept as a member so that the callback in sendAddAccountRequestWithAccountName can find the
    // popup to dismiss.
    m_addPopup = popup;
    if (auto window = HVInterfaceHelper::hv_interfaceWindow())
        popup->showInView(*window);
    // Focus is asked for after the popup is put in the window, and the popup follows the keyboard.
    if (alert->inputTextField())
        alert->inputTextField()->becomeFirstResponder();
}

void HVAccountManagementView::sendAddAccountRequestWithAccountName(const std::string& name)
{
    PageRef weakPage { this, m_alive };
    // The name goes to the pager just as typed. The callback may come after the page has closed,
    // so it checks the page first and then the popup.
    m_pager.addAccount(name, [weakPage] {
        if (HVAccountManagementView* page = weakPage.lock(); page && page->m_addPopup)
            page->m_addPopup->dismiss();
    });
}

void HVAccountManagementView::cancelButtonEvent()
{
    // Tested before the default itself, so a tap during a running change is ignored silently
    // instead of bringing up the warning.
    if (isSettingDefault())
        return;
    if (!userHasDefault()) {
        HVProgressHUD::hv_showWarn("你还没有设置默认登录的小号！", HVInterfaceHelper::hv_topVisibleWindow().get());
        return;
    }
    // The callback captures nothing from the page, so it does its work even if the page has
    // closed. The local default is cleared before the notification goes out, so observers that
    // read the user record find none.
    sendDefaultAccountRequest(std::string(), [] {
        if (const auto& user = HVGlobal::global().userInfo())
            user->altaccount = nullptr;
        HVNotification::postNotificationName(HVNotification_defaultAccount_switch);
    });
}

void HVAccountManagementView::sellButtonEvent()
{
    HVRouteHelper::jumpRouteCoulmn(HVRouteHelper::kColumnTrade, std::nullopt);
}

void HVAccountManagementView::recyleButtonEvent()
{
    // Unlike the sell jump, which names only a column, this one also names a screen within it and
    // states that a login is needed.
    HVRouteHelper::jumpRouteCoulmn(HVRouteHelper::kColumnPersonal, HVRouteHelper::gameBoxScreen("chooseGame"),
        std::nullopt, HVGameBoxLogin::Needed);
}
