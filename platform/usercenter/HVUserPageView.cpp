/*
 * Builds the user tab, keeps its balances and grid current, and sends taps on to other pages, the
 * game box or the web. pageDidLoad makes the view tree through setupUI; pageDidShow then requests
 * balances and reloads the grid. The global user record is the shared state: a reply writes
 * balances into it, and comfigureLabel reads them back into the labels. Layout runs only after
 * setupUI, because layoutUI uses views made there. Grid callbacks read one cached entry list,
 * which reloadMenus drops so that it is rebuilt from the switches.
 */
#include "platform/usercenter/HVUserPageView.h"

#include "platform/core/HVAlertHelper.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFeature.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVLoginRoute.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVPageRoute.h"
#include "platform/core/HVPersonalAsset.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVSafariViewController.h"
#include "platform/core/HVString.h"
#include "platform/core/HVUserInfo.h"
#include "platform/usercenter/HVGameListView.h"
#include "platform/usercenter/HVRouteHelper.h"
#include "platform/usercenter/HVUserController.h"
#include "platform/usercenter/HVUserNoticeView.h"
#include "platform/usercenter/HVUserPageCell.h"
#include "platform/usercenter/HVUserPageCellData.h"

#include "os/foundation/Bundle.h"
#include "os/ui/AnimatedImage.h"
#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/GestureRecognizer.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/PopupPresenter.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

// openGameBox shows one of these two questions, depending on whether the game box is installed.
constexpr const char* kOpenGameBoxMessage = "当前操作需前往Pellin手游盒子进行，是否立即打开？";
constexpr const char* kDownloadGameBoxMessage = "当前操作需前往Pellin手游盒子进行，是否下载并安装？";

std::shared_ptr<ui::Label> userPageLabel(const std::string& text, const ui::Font& font)
{
    auto label = std::make_shared<ui::Label>();
    label->setText(text);
    label->setFont(font);
    label->setTextColor(hv_LightWhiteColor());
    return label;
}

std::shared_ptr<ui::ImageView> userPageImageView(const std::string& name)
{
    auto view = std::make_shared<ui::ImageView>();
    view->setImage(hv_imagePathForResource(name));
    return view;
}

// A balance line: the icon inline, sitting on the text's baseline area, and
// "  <caption>：<value>".
ui::AttributedString balanceLine(const std::string& iconName, const std::string& caption, const std::string& value)
{
    const ui::Font font = hv_mediumFontOfSize(12);
    const double side = dp(12);
    ui::AttributedString text;
    ui::TextAttachment icon;
    // Without an image the attachment still gets its bounds below, and the caption and value are
    // appended all the same.
    if (auto image = hv_imagePathForResource(iconName))
        icon.image = ui::ImageLoader::imageByResizingAspectFit(image, { side, side });
    // The negative y lowers the icon by the line height's excess over the point size: a 12 point
    // font with a line height of 14.5 gives -2.5.
    icon.bounds = { 0, -(font.lineHeight() - font.pointSize()), side, side };
    text.appendAttachment(icon);
    text.append("  " + caption + "：" + value, hv_mediumWhiteColor(), font);
    return text;
}

// Centres vertically only; x is the left edge. A centerY of 50 and a height of 36 give a top of
// 32.
void setCenteredFrame(ui::View& view, double x, double centerY, ui::Size size)
{
    view.setFrame({ x, centerY - size.height / 2, size.width, size.height });
}

} // namespace

// No views are made here; they wait for pageDidLoad or the first call of a getter.
HVUserPageView::HVUserPageView() = default;

HVUserPageView::~HVUserPageView()
{
    // Observers are registered under this page's address, so they have to be gone before the
    // address stops being valid.
    HVNotification::unRegisterAllNotificationObserver(this);
}

void HVUserPageView::pageDidLoad()
{
    HVMainSubPageBaseView::pageDidLoad();
    setupUI();
}

void HVUserPageView::pageDidShow()
{
    HVMainSubPageBaseView::pageDidShow();
    // The callback captures a plain this, so it must test the token before it touches any member.
    std::weak_ptr<int> alive = m_alive;
    // Without a user record the handler runs inside this call, before the grid is reloaded;
    // otherwise it waits for the request to end.
    sendCheckPersonalAssetRequestWithHandler([alive, this] {
        if (!alive.expired())
            comfigureLabel();
    });
    reloadMenus();
}

// Views, each made on first use.

const std::shared_ptr<ui::ImageView>& HVUserPageView::avatarImageView()
{
    if (!m_avatarImageView) {
        m_avatarImageView = std::make_shared<ui::ImageView>();
        m_avatarImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
        // The address is read once, when the view is made; setupUI adds this same view again
        // without another load. An absent record gives an empty address, and the bundled icon is
        // passed as the placeholder.
        const auto& user = HVGlobal::global().userInfo();
        ui::ImageLoader::shared().setImage(*m_avatarImageView, user ? user->avatar : std::string(),
            hv_imagePathForResource("hv_suspension_icon"));
    }
    return m_avatarImageView;
}

const std::shared_ptr<ui::ImageView>& HVUserPageView::avatarBoxImageView()
{
    if (!m_avatarBoxImageView) {
        m_avatarBoxImageView = std::make_shared<ui::ImageView>();
        m_avatarBoxImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
        // If the bundle or the file is missing, the frame view still exists but has no animation,
        // so layout can place it as usual.
        if (const auto* bundle = hv_SDKResourceBundle()) {
            if (auto path = bundle->pathForResource("month_card_head", "gif"))
                m_avatarBoxImageView->setAnimatedImage(ui::AnimatedImage::animatedImageWithContentsOfFile(*path));
        }
    }
    return m_avatarBoxImageView;
}

const std::shared_ptr<ui::Button>& HVUserPageView::switchButton()
{
    if (!m_switchButton) {
        m_switchButton = std::make_shared<ui::Button>();
        m_switchButton->setAccessibilityIdentifier("hv_user_switch");
        if (auto image = hv_imagePathForResource("main_account_switch"))
            m_switchButton->setImage(*image);
        std::weak_ptr<int> alive = m_alive;
        // The button's action holds this without owning it, so a button kept elsewhere does not
        // keep the page alive.
        m_switchButton->addTouchUpInsideAction([alive, this](ui::Button&) {
            if (!alive.expired())
                switchButtonEvent();
        });
    }
    return m_switchButton;
}

const std::shared_ptr<ui::Button>& HVUserPageView::settingButton()
{
    if (!m_settingButton) {
        m_settingButton = std::make_shared<ui::Button>();
        m_settingButton->setAccessibilityIdentifier("hv_user_setting");
        if (auto image = hv_imagePathForResource("main_setting"))
            m_settingButton->setImage(*image);
        std::weak_ptr<int> alive = m_alive;
        m_settingButton->addTouchUpInsideAction([alive, this](ui::Button&) {
            if (!alive.expired())
                moreButtonEvent();
        });
    }
    return m_settingButton;
}

const std::shared_ptr<ui::Label>& HVUserPageView::accountLabel()
{
    if (!m_accountLabel)
        m_accountLabel = std::make_shared<ui::Label>();
    return m_accountLabel;
}

const std::shared_ptr<ui::Label>& HVUserPageView::ptbLabel()
{
    if (!m_ptbLabel)
        m_ptbLabel = std::make_shared<ui::Label>();
    return m_ptbLabel;
}

const std::shared_ptr<ui::Label>& HVUserPageView::couponLabel()
{
    if (!m_couponLabel)
        m_couponLabel = std::make_shared<ui::Label>();
    return m_couponLabel;
}

const std::vector<std::shared_ptr<HVUserPageCellData>>& HVUserPageView::dataSource()
{
    // The optional tells "not built yet" from "built and empty". With all switches off, the empty
    // list is kept and not rebuilt on each grid callback, until reloadMenus resets it.
    if (!m_dataSource) {
        const auto& feature = HVFeatureSettingHelper::defaultFeature().feature();
        // No feature record gives an empty grid.
        m_dataSource = feature ? HVUserPageCellData::menusForFeature(*feature)
                               : std::vector<std::shared_ptr<HVUserPageCellData>>();
    }
    return *m_dataSource;
}

const std::shared_ptr<ui::CollectionView>& HVUserPageView::collectionView()
{
    if (!m_collectionView) {
        ui::CollectionViewFlowLayout layout;
        m_collectionView = std::make_shared<ui::CollectionView>(ui::Rect(), layout);
        m_collectionView->setBackgroundColor(ui::Color::clearColor());
        m_collectionView->setScrollEnabled(true);
        // cellForItemAtIndexPath casts what it dequeues under this identifier to HVUserPageCell,
        // so the class and identifier registered here must stay in step with it.
        m_collectionView->registerClass<HVUserPageCell>(HVUserPageCell::kReuseIdentifier);
        m_collectionView->setDataSource(this);
        m_collectionView->setDelegate(this);
    }
    return m_collectionView;
}

// Unlike the getters, this makes a new banner on each call and replaces the icon, title, arrow and
// caption members, so layoutUI works on the parts of the newest banner.
std::shared_ptr<ui::ImageView> HVUserPageView::makeTradeBanner()
{
    auto banner = userPageImageView("main_trade_bg");
    // The banner is an image view that has to react to a tap, so interaction is turned on
    // explicitly.
    banner->setUserInteractionEnabled(true);
    banner->setAccessibilityIdentifier("hv_user_trade");
    std::weak_ptr<int> alive = m_alive;
    banner->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([alive, this](ui::GestureRecognizer&) {
        if (!alive.expired())
            goTrade();
    }));
    m_tradeIcon = userPageImageView("main_trade_icon");
    m_tradeTitle = userPageLabel("小号交易", hv_mediumFontOfSize(14));
    m_tradeArrow = std::make_shared<ui::ImageView>();
    if (auto arrow = hv_imagePathForResource("cell_arrow_right"))
        m_tradeArrow->setImage(hv_imageResizeTo(*arrow, { dp(16), dp(16) }));
    m_tradeGo = userPageLabel("立即前往", hv_regularFontOfSize(11));
    // The list's element type is spelled out because the items are a mix of image view and label
    // pointers, from which no common type can be deduced.
    for (const std::shared_ptr<ui::View>& view :
        std::initializer_list<std::shared_ptr<ui::View>> { m_tradeIcon, m_tradeTitle, m_tradeArrow, m_tradeGo })
        banner->addSubview(view);
    return banner;
}

void HVUserPageView::setupUI()
{
    // This is a copy of the list, so removing views does not disturb the loop.
    const auto subviews = this->subviews();
    for (const auto& subview : subviews)
        subview->removeFromSuperview();

    const auto& user = HVGlobal::global().userInfo();
    // Read here once and used by layoutUI as well, so the corner radius and the avatar's size come
    // from the same choice even if the membership changes later.
    m_monthCardLayout = user && user->isMonthcard_vip();
    addSubview(avatarImageView());
    // Added after the avatar so that the month-card frame lies over it.
    addSubview(avatarBoxImageView());
    avatarBoxImageView()->setHidden(!m_monthCardLayout);
    // Half the side that layoutUI gives the avatar, 35 with the frame and 60 without, which makes
    // it a circle. Change the two together.
    avatarImageView()->setCornerRadius(m_monthCardLayout ? dp(35) / 2 : dp(30));
    avatarImageView()->setClipsToBounds(true);

    addSubview(accountLabel());
    addSubview(ptbLabel());
    addSubview(couponLabel());

    m_capsule = std::make_shared<ui::View>();
    m_capsule->setBackgroundColor(hv_themeDarkBgColor());
    m_capsule->setCornerRadius(dp(18));
    m_divider = std::make_shared<ui::View>();
    m_divider->setBackgroundColor(ui::Color::colorWithWhite(1, 0.3));
    // The capsule holds only the divider. The two buttons are added to the page itself, above the
    // capsule, so their frames are in page coordinates.
    m_capsule->addSubview(m_divider);
    addSubview(m_capsule);
    addSubview(switchButton());
    addSubview(settingButton());

    m_tradeBanner = makeTradeBanner();
    addSubview(m_tradeBanner);
    addSubview(collectionView());
    // The labels need their text before layout, which sizes them to fit it.
    comfigureLabel();
    setNeedsLayout();
}

void HVUserPageView::layoutSubviews()
{
    HVMainSubPageBaseView::layoutSubviews();
    // The banner is the last member view setupUI makes, so once it is set the capsule, divider and
    // banner parts that layoutUI dereferences exist too. A layout pass before that is skipped.
    if (m_tradeBanner)
        layoutUI();
}

void HVUserPageView::layoutUI()
{
    const double width = bounds().width();
    // The avatar, or the month-card frame around it.
    const ui::Rect head { dp(20), dp(20), dp(60), dp(60) };
    avatarBoxImageView()->setFrame(head);
    // With dp(n) equal to n, the head spans 20 to 80 on both axes with its middle at 50, so a
    // framed avatar of 35 starts at 32.5.
    const double avatar = m_monthCardLayout ? dp(35) : dp(60);
    avatarImageView()->setFrame(
        { head.midX() - avatar / 2, head.midY() - avatar / 2, avatar, avatar });
    const double centerY = head.midY();

    const double labelsLeft = head.maxX() + dp(10);
    const ui::Size ptb = ptbLabel()->sizeThatFits({ 0, 0 });
    // The ptb label is the anchor and must be placed first, as the account label sits above its
    // frame and the coupon label below. If it is 14 high around 50 it spans 43 to 57, so the
    // account label ends at 39 and the coupon label starts at 59.
    setCenteredFrame(*ptbLabel(), labelsLeft, centerY, ptb);
    const ui::Size account = accountLabel()->sizeThatFits({ 0, 0 });
    accountLabel()->setFrame({ labelsLeft, ptbLabel()->frame().minY() - dp(4) - account.height, account.width,
        account.height });
    const ui::Size coupon = couponLabel()->sizeThatFits({ 0, 0 });
    couponLabel()->setFrame({ labelsLeft, ptbLabel()->frame().maxY() + dp(2), coupon.width, coupon.height });

    const ui::Size capsule { dp(80), dp(36) };
    setCenteredFrame(*m_capsule, width - dp(20) - capsule.width, centerY, capsule);
    m_divider->setFrame({ (capsule.width - 1) / 2, capsule.height / 4, 1, capsule.height / 2 });
    const ui::Rect capsuleFrame = m_capsule->frame();
    // Adding the capsule's left edge turns the divider's x into page coordinates. For a page 375
    // wide the capsule spans 275 to 355 and middle is 314.5, so the switch button ends there and
    // the setting button starts at 315.5, each 39.5 wide.
    const double middle = capsuleFrame.minX() + m_divider->frame().minX();
    switchButton()->setFrame({ capsuleFrame.minX(), capsuleFrame.minY(), middle - capsuleFrame.minX(), capsule.height });
    settingButton()->setFrame({ middle + 1, capsuleFrame.minY(), capsuleFrame.maxX() - middle - 1, capsule.height });

    m_tradeBanner->setFrame({ dp(20), dp(107), width - 2 * dp(20), dp(42) });
    // From here the banner's children are placed in its own coordinates, so the bounds are used
    // and not the frame.
    const double bannerWidth = m_tradeBanner->bounds().width();
    const double bannerMid = m_tradeBanner->bounds().height() / 2;
    setCenteredFrame(*m_tradeIcon, dp(20), bannerMid, { dp(22), dp(22) });
    setCenteredFrame(*m_tradeTitle, m_tradeIcon->frame().maxX() + dp(10), bannerMid, m_tradeTitle->sizeThatFits({ 0, 0 }));
    // The right side is laid out from the edge inwards, so the arrow must be placed before the
    // caption to its left. In a banner 335 wide the arrow starts at 309 and the caption ends at
    // 305.
    setCenteredFrame(*m_tradeArrow, bannerWidth - dp(10) - dp(16), bannerMid, { dp(16), dp(16) });
    const ui::Size go = m_tradeGo->sizeThatFits({ 0, 0 });
    setCenteredFrame(*m_tradeGo, m_tradeArrow->frame().minX() - dp(4) - go.width, bannerMid, go);

    const double gridTop = m_tradeBanner->frame().maxY() + dp(27);
    // The grid takes what is left below the banner; the lower limit of zero prevents a negative
    // height on a page shorter than gridTop.
    collectionView()->setFrame({ 0, gridTop, width, std::max(0.0, bounds().height() - gridTop) });
}

// The labels and the balances.

void HVUserPageView::comfigureLabel()
{
    const auto& user = HVGlobal::global().userInfo();
    std::string name = user ? user->username : std::string();
    // Only this local copy is masked; the user record keeps the full name.
    if (hv_isMobileLengh(name))
        name = hv_securityMobileString(name);
    accountLabel()->setAttributedText(ui::AttributedString(name, hv_LightWhiteColor(), hv_boldFontOfSize(13)));
    // Without a user record the icon and caption stay and only the value is blank.
    ptbLabel()->setAttributedText(balanceLine("main_ptb", "平台币", user ? user->ptb : std::string()));
    couponLabel()->setAttributedText(balanceLine("main_coin", "代金券", user ? user->djq : std::string()));
    // The labels are sized to their text in layoutUI, so new text needs a new layout.
    setNeedsLayout();
}

void HVUserPageView::sendCheckPersonalAssetRequestWithHandler(std::function<void()> handler)
{
    const auto& user = HVGlobal::global().userInfo();
    // Nobody to ask for: the labels show what the record (none) holds.
    if (!user) {
        if (handler)
            handler();
        return;
    }
    // Both callbacks need the one handler, so it is moved into shared storage that lives as long
    // as either of them.
    auto shared = std::make_shared<std::function<void()>>(std::move(handler));
    HVNetworkHelper::requestPersonalAssetWithParameters(
        { { "userId", user->userId }, { "gameId", HVConfigure::gameId().value_or("") } },
        [shared](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            // An unsuccessful reply leaves the record's balances as they were, yet the handler
            // still runs below.
            if (success) {
                HVPersonalAsset asset;
                from_json(data, asset);
                // The record is looked up again because it may have gone while the request was
                // out; in that case the balances are dropped.
                if (const auto& current = HVGlobal::global().userInfo())
                    hv_copyPersonalAsset(asset, *current);
            }
            if (*shared)
                (*shared)();
        },
        [shared](const HVError&) {
            if (*shared)
                (*shared)();
        });
}

void HVUserPageView::reloadMenus()
{
    // The cache must go before the reload: the grid's callbacks read dataSource(), which would
    // otherwise return the entries built from the earlier switches.
    m_dataSource.reset();
    // Outside an animation block, so the grid changes at once.
    collectionView()->reloadData();
}

// Actions.

void HVUserPageView::switchButtonEvent()
{
    HVAlertTextAttributes cancelAttributes;
    cancelAttributes.foregroundColor = hv_themeColor();
    HVAlertTextAttributes confirmAttributes;
    confirmAttributes.foregroundColor = ui::Color::redColor();
    // Neither callback captures the page, so the alert can outlast it.
    auto alert = HVAlertHelper::alertWithTitle("提示", {}, "您确定要立即切换登录账号吗？", {}, std::string("继续玩"),
        cancelAttributes, "确定", confirmAttributes, [](ui::PopupPresenter& popup) { popup.dismiss(); },
        [](ui::PopupPresenter& popup) {
            // The popup is closed before the sign-out starts.
            popup.dismiss();
            HVLoginRoute::signout();
        });
    // With no visible window the alert is not shown, and the account stays signed in.
    if (auto window = HVInterfaceHelper::hv_topVisibleWindow())
        alert->showInView(*window);
}

void HVUserPageView::moreButtonEvent()
{
    auto controller = HVInterfaceHelper::userController();
    if (!controller)
        return;
    if (auto settings = HVPageRoute::makePage(HVPageName::Setting))
        controller->pushView(settings, true);
}

// Opens the trade list in the game box if it is installed, otherwise as a web page over the user
// controller.
void HVUserPageView::goTrade()
{
    if (HVRouteHelper::isInstallGameBox()) {
        const std::string gameId = HVConfigure::gameId().value_or("");
        // Only the game box route needs the game id, so an absent one stops here with a warning,
        // while the web route goes ahead without it.
        if (gameId.empty()) {
            HVProgressHUD::hv_showWarn("缺少必要参数gid!", nullptr);
            return;
        }
        HVRouteHelper::jumpRouteCoulmn(HVRouteHelper::kColumnGame, HVRouteHelper::gameBoxScreen("tradeList"),
            nlohmann::ordered_json { { "gameId", gameId } }, HVGameBoxLogin::NotNeeded);
        return;
    }
    const auto& user = HVGlobal::global().userInfo();
    auto controller = HVInterfaceHelper::userController();
    if (!controller)
        return;
    // Without a user record the address is built with an empty user id and the page still opens.
    controller->presentViewController(
        HVSafariViewController::initWithURL(HVNetworkHelper::tradeListUrl(user ? user->userId : std::string())), true);
}

void HVUserPageView::openGameBox()
{
    // Asked once and captured by value, so the confirm button does what the shown text says even
    // if the box is installed or removed while the alert is open.
    const bool installed = HVRouteHelper::isInstallGameBox();
    auto alert = HVAlertHelper::alertWithTitle("提示", installed ? kOpenGameBoxMessage : kDownloadGameBoxMessage,
        std::string("取消"), "确定", nullptr, [installed](ui::PopupPresenter& popup) {
            popup.dismiss();
            if (installed)
                HVRouteHelper::jumpRouteCoulmn(HVRouteHelper::kColumnGame, std::nullopt);
            else
                HVRouteHelper::downloadGameBox();
        });
    if (auto window = HVInterfaceHelper::hv_topVisibleWindow())
        alert->showInView(*window);
}

void HVUserPageView::openTouchTool()
{
    // The touch tools' home page, with the running point plan's settings page
    // over it while the point auto-clicker is open: the touch tools decide.
    auto controller = HVInterfaceHelper::userController();
    // Checked before the stack is made, so no pages are built when nothing can hold them.
    if (!controller)
        return;
    const std::vector<std::shared_ptr<HVBaseView>> pages = HVPageRoute::makePageStack(HVPageStackName::TouchTool);
    // An empty stack pushes nothing.
    if (!pages.empty())
        controller->pushViews(pages, true);
}

// The grid.

size_t HVUserPageView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return dataSource().size();
}

std::shared_ptr<ui::CollectionViewCell> HVUserPageView::cellForItemAtIndexPath(ui::CollectionView& collectionView,
    const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVUserPageCell>(
        collectionView.dequeueReusableCell(HVUserPageCell::kReuseIdentifier, indexPath));
    // An index past the current list leaves the cell as it was dequeued, which avoids reading
    // outside the vector.
    if (cell && indexPath.item < dataSource().size())
        cell->setCellData(dataSource()[indexPath.item]);
    return cell;
}

std::optional<ui::Size> HVUserPageView::sizeForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&)
{
    // Three tiles to a row: with dp(n) equal to n and a page 375 wide, (375 - 40 - 8) / 3 gives
    // 109. Three tiles and two gaps of 4 take 335, which fits in the 339 left by the section's
    // insets of 16 and 20. Larger insets or gaps could push the third tile to the next row.
    const double side = std::floor(bounds().width() - 2 * dp(20) - 2 * dp(4)) / 3;
    return ui::Size(side, side);
}

std::optional<ui::EdgeInsets> HVUserPageView::insetForSectionAtIndex(ui::CollectionView&, size_t)
{
    return ui::EdgeInsets { 0, dp(16), dp(16), dp(20) };
}

std::optional<double> HVUserPageView::minimumLineSpacingForSectionAtIndex(ui::CollectionView&, size_t)
{
    return dp(4);
}

std::optional<double> HVUserPageView::minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, size_t)
{
    // The same gap of 4 is counted twice in the tile's side, so change both together.
    return dp(4);
}

void HVUserPageView::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    if (indexPath.item >= dataSource().size())
        return;
    // The tap is decided by the entry's type and not its position, since switched-off entries
    // shift the rest: with only kRealName and kMoreGame on, item 0 is kRealName.
    const int64_t type = dataSource()[indexPath.item]->cellType;
    // These two types come before the controller check: the game box question is shown in a window
    // and needs no controller, and openTouchTool looks one up itself.
    if (type == HVUserPageCellData::kOpenApp) {
        openGameBox();
        return;
    }
    if (type == HVUserPageCellData::kContinuousClick) {
        openTouchTool();
        return;
    }
    auto controller = HVInterfaceHelper::userController();
    if (!controller)
        return;
    std::shared_ptr<HVBaseView> page;
    switch (type) {
    case HVUserPageCellData::kAccountManagement:
        page = HVPageRoute::makePage(HVPageName::AccountManagement);
        break;
    case HVUserPageCellData::kRealName: {
        const auto& user = HVGlobal::global().userInfo();
        // The form is for a user not yet marked as verified, and also for no user record at all.
        page = HVPageRoute::makePage(user && user->isrealname ? HVPageName::RealNameStatus : HVPageName::RealNameForm);
        break;
    }
    case HVUserPageCellData::kMoreGame:
        page = std::make_shared<HVGameListView>();
        break;
    case HVUserPageCellData::kActivityNotice:
        page = std::make_shared<HVUserNoticeView>();
        break;
    default:
        // Types 1 and 2 name no entry; a tap on them does nothing.
        return;
    }
    // A route that yields no page leaves the current one in place.
    if (page)
        controller->pushView(page, true);
}
