/*
 * Runs the page where a player picks, adds or sets a default alt account. Records and paging live
 * in the pager; the collection view asks this class for cells, which read the pager's records by
 * index, so each index is checked before use. A row tap leads to the notice page or straight into
 * the login route, while a tap on a row's mark sends the default request and, on success, updates
 * the global user and reloads the rows. Callbacks that can outlive the page reach it through
 * PageRef, and popup buttons hold their popup weakly.
 */
#include "platform/account/HVSelectAccountView.h"

#include "platform/account/HVExplainAlertView.h"
#include "platform/account/HVSelectAccountCell.h"
#include "platform/core/HVAlertButton.h"
#include "platform/core/HVAlertView.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVControlInsets.h"
#include "platform/core/HVEmptyViewHelper.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVLoginRoute.h"
#include "platform/core/HVMobClickHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVRefresh.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVString.h"
#include "platform/core/HVUserDefault.h"
#include "platform/core/HVViewLayers.h"
#include "platform/usercenter/HVNoticeView.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/GestureRecognizer.h"
#include "os/ui/Label.h"
#include "os/ui/PopupPresenter.h"
#include "os/ui/TextField.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

namespace {

const ui::Color kSelectBlue = ui::Color::rgba(0, 122 / 255.0, 1);
const ui::Color kSelectRed = ui::Color::rgba(1, 59 / 255.0, 48 / 255.0);

// Gives the two small top buttons one look; frames and corners come later in layoutUI.
std::shared_ptr<ui::Button> smallThemeButton(const std::string& title)
{
    auto button = std::make_shared<ui::Button>();
    button->setTitle(title);
    button->setTitleFont(hv_regularFontOfSize(12));
    button->setTitleColor(hv_themeColor());
    button->setBackgroundColor(hv_mediumDarkBgColor());
    return button;
}

// "点击 ⓘ 为默认登录此小号" with the mark's picture inline.
ui::AttributedString selectTipText()
{
    const ui::Font font = hv_regularFontOfSize(14);
    ui::AttributedString text("点击 ", hv_LightWhiteColor(), font);
    // Without the picture the sentence is still built, just with no mark between its two parts.
    if (auto mark = hv_imagePathForResource("unselect")) {
        ui::TextAttachment attachment;
        attachment.image = hv_imageResizeTo(*mark, ui::Size(16, 16));
        attachment.bounds = ui::Rect(0, dp(-4), 16, 16);
        text.appendAttachment(attachment);
    }
    text.append(" 为", hv_LightWhiteColor(), font);
    text.append("默认登录", hv_themeColor(), font);
    text.append("此小号", hv_LightWhiteColor(), font);
    return text;
}

ui::AttributedString defaultLoginTipMessage()
{
    ui::AttributedString message("选择默认登陆后,以后将直接登陆 如需切换小号登陆可有以下两种方法：", hv_mediumWhiteColor(),
        hv_regularFontOfSize(15));
    message.append("\n\n1.点击悬浮球➛个人中心➛小号管理➛切换；\n\n2.点击悬浮球➛个人中心➛小号管理➛取消默认➛重新登陆➛选择小号",
        hv_goldColor(), hv_mediumFontOfSize(14));
    return message;
}

// Wraps a card in a popup of the card's present size, so the content must have its final frame
// before this call. The flags say whether a tap on the mask closes it and whether it moves with
// the keyboard.
std::shared_ptr<ui::PopupPresenter> altAccountPopup(const std::shared_ptr<ui::View>& content, bool closesOnMask,
    bool followsKeyboard)
{
    auto popup = std::make_shared<ui::PopupPresenter>(content, content->frame().size);
    popup->setPresentationStyle(ui::PopupPresentationStyle::FadeGrow);
    popup->setDismissOnMaskTouched(closesOnMask);
    popup->setFollowsKeyboard(followsKeyboard);
    return popup;
}


} // namespace

// The page while it lives: requests and blocks made during its construction
// (the first load starts there) must find it too.
struct HVSelectAccountView::PageRef {
    // A bare pointer, good only while the token lives. The token is the page's last member, so it
    // is destroyed first and lock() gives null before the other members go. Unlike weak_from_this,
    // it also works inside the constructor, when no shared pointer owns the page yet.
    HVSelectAccountView* page;
    std::weak_ptr<int> alive;
    HVSelectAccountView* lock() const { return alive.expired() ? nullptr : page; }
};

HVSelectAccountView::HVSelectAccountView()
{
    setBackgroundColor(hv_themeBgColor());
    setupUI();
    // Must follow setupUI, which makes the collection view and attaches the pager to it.
    hv_triggerPullToRefresh(*m_collectionView);
}

void HVSelectAccountView::setupUI()
{
    m_switchButton = std::make_shared<ui::Button>();
    m_switchButton->setTitle("切换账号");
    m_switchButton->setTitleFont(hv_mediumFontOfSize(12));
    m_switchButton->setTitleColor(hv_themeColor());
    if (auto image = hv_imagePathForResource("switchuser"))
        m_switchButton->setImage(*image->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
    m_switchButton->setTintColor(hv_themeColor());
    m_switchButton->addTouchUpInsideAction([this](ui::Button&) { switchButtonEvent(); });

    m_addAccountButton = smallThemeButton("+ 增加小号");
    m_addAccountButton->addTouchUpInsideAction([this](ui::Button&) { addAccountButtonEvent(); });
    m_explainButton = smallThemeButton("小号说明");
    m_explainButton->addTouchUpInsideAction([this](ui::Button&) { explainButtonEvent(); });

    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setText("选择以下小号登录");
    m_titleLabel->setFont(hv_mediumFontOfSize(15));
    m_titleLabel->setTextColor(hv_themeColor());

    m_tipLabel = std::make_shared<ui::Label>();
    m_tipLabel->setAttributedText(selectTipText());
    // The label has to take touches for the recognizer below to see a tap.
    m_tipLabel->setUserInteractionEnabled(true);
    m_tipLabel->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { showTipAlertView(); }));

    ui::CollectionViewFlowLayout layout;
    layout.minimumLineSpacing = dp(10);
    layout.minimumInteritemSpacing = 0;
    layout.sectionInset = ui::EdgeInsets { dp(10), 0, dp(20), 0 };
    m_collectionView = std::make_shared<ui::CollectionView>(ui::Rect(), layout);
    m_collectionView->setBackgroundColor(ui::Color::clearColor());
    // Ties the identifier to the cell class; cellForItemAtIndexPath relies on this when it casts
    // the dequeued cell without a check.
    m_collectionView->registerClass<HVSelectAccountCell>(HVSelectAccountCell::kReuseIdentifier);
    // The page is its own source and delegate, passed as a bare pointer; the rows come from
    // m_pager.records().
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_collectionView->setEmptyStateView(HVEmptyViewHelper::normalEmptyView());
    m_pager.attach(m_collectionView);

    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> { m_switchButton,
             m_addAccountButton, m_explainButton, m_titleLabel, m_tipLabel, m_collectionView })
        addSubview(view);
}

void HVSelectAccountView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    layoutUI();
}

// Places the views in a chain, each from the frame set before it: add button, explain button,
// title, tip, list. Changing the order would read old frames. With a width of 375 and dp(1) equal
// to 1, the add button starts at x 285 and the explain button at 195.
void HVSelectAccountView::layoutUI()
{
    const ui::Size size = bounds().size;
    m_addAccountButton->setFrame(ui::Rect(size.width - dp(10) - dp(80), dp(20), dp(80), dp(30)));
    hv_addRoundedCorners(*m_addAccountButton, ui::kRectCornerAll, ui::Size(dp(5), dp(5)));
    m_explainButton->setFrame(ui::Rect(m_addAccountButton->frame().minX() - dp(10) - dp(80), dp(20), dp(80), dp(30)));
    hv_addRoundedCorners(*m_explainButton, ui::kRectCornerAll, ui::Size(dp(5), dp(5)));
    // Shares the add button's middle: that one spans 20 to 50, middle 35, so this one, 24 high,
    // spans 23 to 47.
    m_switchButton->setFrame(ui::Rect(dp(30), m_addAccountButton->frame().midY() - dp(12), dp(66), dp(24)));
    hv_setImagePositionWithType(*m_switchButton, 0, dp(2));
    const ui::Size title = m_titleLabel->sizeThatFits(ui::Size(0, 0));
    m_titleLabel->setFrame(ui::Rect(dp(20), m_explainButton->frame().maxY() + dp(10), title.width, title.height));
    const ui::Size tip = m_tipLabel->sizeThatFits(ui::Size(0, 0));
    m_tipLabel->setFrame(ui::Rect((size.width - tip.width) / 2, m_titleLabel->frame().maxY() + dp(20), tip.width, tip.height));
    const double top = m_tipLabel->frame().maxY();
    // The list takes the height left under the tip.
    m_collectionView->setFrame(ui::Rect(0, top, size.width, size.height - top));
}

void HVSelectAccountView::sendGameAccountListRequestWithLoadMore(bool loadMore)
{
    m_pager.load(loadMore);
}

size_t HVSelectAccountView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_pager.records().size();
}

// Binds a reused cell to the record at this index. A null cell or an index past the records is
// returned without a model or a new block.
std::shared_ptr<ui::CollectionViewCell> HVSelectAccountView::cellForItemAtIndexPath(ui::CollectionView& collectionView,
    const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVSelectAccountCell>(
        collectionView.dequeueReusableCell(HVSelectAccountCell::kReuseIdentifier, indexPath));
    if (!cell || indexPath.item >= m_pager.records().size())
        return cell;
    cell->setModel(m_pager.records()[indexPath.item]);
    PageRef weakPage { this, m_alive };
    const size_t index = indexPath.item;
    // Replaces the block left from the cell's last use. It keeps the index, not the record, so a
    // tap acts on whatever record holds that place by then; the request method checks the range
    // again.
    cell->setSelectedBlock([weakPage, index] {
        HVSelectAccountView* page = weakPage.lock();
        if (!page)
            return;
        page->sendDefaultGameAccountRequestAtIndex(index);
        // The explanation comes with the first tap on a mark, without waiting for the request's
        // answer. A missing value, another type or any number but 1 counts as not yet shown.
        const nlohmann::json shown = HVUserDefault::hv_objectForKey(kTipShownKey);
        if (!shown.is_number() || shown.get<int64_t>() != 1) {
            page->showTipAlertView();
            HVUserDefault::hv_setObject(1, kTipShownKey);
        }
    });
    return cell;
}

std::optional<ui::Size> HVSelectAccountView::sizeForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&)
{
    // A full-width item gives one account per line. Of the height dp(80), the cell leaves dp(10)
    // above its block, so the block is dp(70) high.
    return ui::Size(bounds().width(), dp(80));
}

void HVSelectAccountView::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    if (indexPath.item < m_pager.records().size())
        selectAccount(m_pager.records()[indexPath.item]);
}

void HVSelectAccountView::selectAccount(std::shared_ptr<HVGameAccountModel> account)
{
    const auto& user = HVGlobal::global().userInfo();
    // With a notice due, the account is handed to the notice page and the login route is not
    // called here; the early return keeps the two paths apart.
    if (user && user->isNoticeStatus) {
        HVGlobal::global().setLoginState(HVLoginStateVerified);
        auto notice = std::make_shared<HVNoticeView>();
        notice->setAltaccount(std::move(account));
        if (auto controller = HVInterfaceHelper::userController())
            controller->pushView(notice, true);
        return;
    }
    HVLoginRoute::processLoginWithSelectAccount(account);
}

// Toggles the default. If the default is "a1", a tap on "a1" sends an empty altAccount and clears
// it, while a tap on "a2" sends "a2" and replaces it. An index past the records sends nothing.
void HVSelectAccountView::sendDefaultGameAccountRequestAtIndex(size_t index)
{
    if (index >= m_pager.records().size())
        return;
    // A shared copy of the record, so the reply still has it if the list is reloaded in the
    // meantime.
    auto record = m_pager.records()[index];
    const auto& user = HVGlobal::global().userInfo();
    // Decided before sending and captured, so the reply applies what was asked for even if the
    // user's default has changed since.
    const bool setting = !(user && user->altaccount && user->altaccount->username == record->username);
    HVParameters parameters = hvAltAccountUserParameters();
    parameters["altAccount"] = setting ? record->username : std::string();
    PageRef weakPage { this, m_alive };
    HVNetworkHelper::requestDefaultGameAccountWithParameters(parameters,
        [weakPage, record, setting](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json&) {
            HVSelectAccountView* page = weakPage.lock();
            // A failed request, or one answered after the page is gone, leaves the user's default
            // as it was.
            if (!page || !success)
                return;
            // The user is read afresh, since the one seen at sending may have been replaced or
            // logged out by now.
            if (const auto& current = HVGlobal::global().userInfo())
                current->altaccount = setting ? record : nullptr;
            // The reload runs setModel again, which compares each shown row with the new default;
            // this moves the mark off the old row as well.
            page->m_collectionView->reloadData();
        });
}

void HVSelectAccountView::showTipAlertView()
{
    auto alert = std::make_shared<HVAlertView>("默认登录", defaultLoginTipMessage(), std::string(), dp(300));
    if (alert->titleLabel())
        alert->titleLabel()->setTextColor(hv_LightWhiteColor());
    auto ok = HVAlertButton::buttonWithTitle("好的", nullptr);
    ok->setTitleColor(kSelectBlue);
    alert->addAction(ok);
    // A tap on the mask does not close this one; the button does.
    auto popup = altAccountPopup(alert, false, false);
    // The popup holds the alert and the alert holds its button, so a strong reference in the
    // button's block would keep all three alive.
    std::weak_ptr<ui::PopupPresenter> weakPopup = popup;
    ok->setButtonClickedBlock([weakPopup](HVAlertButton&) {
        if (auto shown = weakPopup.lock())
            shown->dismiss();
    });
    if (auto window = HVInterfaceHelper::hv_topVisibleWindow())
        popup->showInView(*window);
}

// Shows the card with the name field. Cancel and a tap on the mask close it at once; confirm only
// sends the name and leaves the popup open.
void HVSelectAccountView::addAccountButtonEvent()
{
    auto alert = std::make_shared<HVAlertView>("增加小号", std::string(), "小号名（2～6位中文）", dp(280));
    if (alert->titleLabel())
        alert->titleLabel()->setTextColor(ui::Color::whiteColor());
    auto cancel = HVAlertButton::buttonWithTitle("取消", nullptr);
    cancel->setTitleColor(kSelectBlue);
    auto confirm = HVAlertButton::buttonWithTitle("确定", nullptr);
    confirm->setTitleColor(kSelectRed);
    alert->adjoinWithLeftAction(cancel, confirm);
    auto popup = altAccountPopup(alert, true, true);
    std::weak_ptr<ui::PopupPresenter> weakPopup = popup;
    cancel->setButtonClickedBlock([weakPopup](HVAlertButton&) {
        if (auto shown = weakPopup.lock())
            shown->dismiss();
    });
    PageRef weakPage { this, m_alive };
    std::weak_ptr<ui::View> weakAlert = alert;
    // The confirm button lives in the card, hence the weak reference. The field is read at the
    // tap, so the name sent is the one typed by then.
    confirm->setButtonClickedBlock([weakPage, weakAlert](HVAlertButton&) {
        HVSelectAccountView* page = weakPage.lock();
        auto card = std::static_pointer_cast<HVAlertView>(weakAlert.lock());
        if (page && card && card->inputTextField())
            page->sendAddAccountRequestWithAccountName(card->inputTextField()->text());
    });
    // Kept so that the add request's completion can close the popup; the next add alert replaces
    // it.
    m_addPopup = popup;
    if (auto window = HVInterfaceHelper::hv_interfaceWindow())
        popup->showInView(*window);
    // Focus comes after showing, when the field is in a window; the popup was made to follow the
    // keyboard this brings up.
    if (alert->inputTextField())
        alert->inputTextField()->becomeFirstResponder();
}

void HVSelectAccountView::sendAddAccountRequestWithAccountName(const std::string& name)
{
    PageRef weakPage { this, m_alive };
    // The name goes to the pager as typed, with no check here. The block closes the popup last
    // opened by addAccountButtonEvent, if there is one.
    m_pager.addAccount(name, [weakPage] {
        if (HVSelectAccountView* page = weakPage.lock(); page && page->m_addPopup)
            page->m_addPopup->dismiss();
    });
}

void HVSelectAccountView::explainButtonEvent()
{
    const double side = HVInterfaceHelper::hv_deviceWidth();
    // The frame is given at construction because the popup takes its size from it: a device width
    // of 375 with dp(1) equal to 1 gives 275 by 255.
    auto explain = std::make_shared<HVExplainAlertView>(ui::Rect(0, 0, side - dp(100), side - dp(120)));
    auto popup = altAccountPopup(explain, true, false);
    std::weak_ptr<ui::PopupPresenter> weakPopup = popup;
    explain->setCloseBlock([weakPopup] {
        if (auto shown = weakPopup.lock())
            shown->dismiss();
    });
    if (auto window = HVInterfaceHelper::hv_topVisibleWindow())
        popup->showInView(*window);
}

void HVSelectAccountView::switchButtonEvent()
{
    HVLoginRoute::signout();
}
