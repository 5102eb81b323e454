/*
 * Shows one voice room and turns the user's taps into calls on the room view model.
 * roomViewWithRoomInfo builds the views, makes the model with this screen as its weak delegate,
 * and setUp then creates or enters the room by role. From there the model's delegate calls make
 * the page read seats, messages, audience or link state again and redraw. Leaving starts with the
 * exit button asking the model; popToPrevious takes the page down, for the owner after a request
 * to remove the room. Popups are kept so that later refreshes can reach their panels.
 */
#include "platform/voice_rooms/HVVoiceInteractionRoomView.h"

#include "platform/core/HVAlertButton.h"
#include "platform/core/HVAlertView.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVUserInfo.h"
#include "platform/usercenter/HVUserController.h"
#include "platform/voice_rooms/HVSeatInfoModel.h"
#include "platform/voice_rooms/HVVoiceAnchorView.h"
#include "platform/voice_rooms/HVVoiceApplyView.h"
#include "platform/voice_rooms/HVVoiceAudienceListView.h"
#include "platform/voice_rooms/HVVoiceAudienceView.h"
#include "platform/voice_rooms/HVVoiceEffectView.h"
#include "platform/voice_rooms/HVVoiceLinkStateView.h"
#include "platform/voice_rooms/HVVoiceMenuItem.h"
#include "platform/voice_rooms/HVVoiceRoomMessageView.h"
#include "platform/voice_rooms/HVVoiceRoomSeatCell.h"
#include "platform/voice_rooms/HVVoiceRoomViewModel.h"
#include "platform/voice_rooms/VoiceRoomInfo.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/PageControl.h"
#include "os/ui/PopupPresenter.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Seats per row of the grid, as its insets and spacing leave room for.
constexpr size_t kVoiceSeatColumns = 3;

// Places a box by its right edge: right 357 and width 30 give x 327.
ui::Rect voiceFrameAtRight(double right, double top, double width, double height)
{
    return ui::Rect(right - width, top, width, height);
}

} // namespace

std::shared_ptr<HVVoiceInteractionRoomView> HVVoiceInteractionRoomView::roomViewWithRoomInfo(
    std::shared_ptr<VoiceRoomInfo> roomInfo, int64_t role, int64_t toneQuality)
{
    return roomViewWithRoomInfo(std::move(roomInfo), role, toneQuality, VoiceRoomClient::sharedInstance());
}

std::shared_ptr<HVVoiceInteractionRoomView> HVVoiceInteractionRoomView::roomViewWithRoomInfo(
    std::shared_ptr<VoiceRoomInfo> roomInfo, int64_t role, int64_t toneQuality, VoiceRoomClient& voiceRoom)
{
    // A shared pointer must hold the screen before the model can take a weak one to it, so joining
    // the room is left to setUp and not done in the constructor.
    auto screen = std::make_shared<HVVoiceInteractionRoomView>();
    auto viewModel = HVVoiceRoomViewModel::viewModelWithRoomInfo(roomInfo, role, voiceRoom);
    viewModel->setDelegate(std::weak_ptr<HVVoiceRoomViewModelDelegate>(screen));
    screen->setUp(std::move(roomInfo), role, toneQuality, std::move(viewModel));
    return screen;
}

HVVoiceInteractionRoomView::HVVoiceInteractionRoomView()
{
    constructViewHierarchy();
}

HVVoiceInteractionRoomView::~HVVoiceInteractionRoomView()
{
    // These views are shared objects and may outlive the screen, so the pointers to it that
    // constructViewHierarchy gave them are taken back.
    m_menuView->setDelegate(nullptr);
    m_seatCollectionView->setDataSource(nullptr);
    m_seatCollectionView->setDelegate(nullptr);
}

void HVVoiceInteractionRoomView::setUp(std::shared_ptr<VoiceRoomInfo> roomInfo, int64_t role, int64_t toneQuality,
    std::shared_ptr<HVVoiceRoomViewModel> viewModel)
{
    m_roomInfo = std::move(roomInfo);
    m_role = role;
    m_toneQuality = toneQuality;
    m_anchorView->setRoomInfo(m_roomInfo);
    m_viewModel = std::move(viewModel);
    m_messageView->setViewModel(m_viewModel);
    // Creating or entering may bring delegate calls, and those use m_viewModel unchecked, so the
    // model and the views that need it are set before this point.
    if (m_role == HVVoiceRoomViewModel::RoleOwner)
        m_viewModel->createRoomWithAuidoQuality(static_cast<int>(m_toneQuality));
    else
        m_viewModel->enterRoomWithAuidoQuality(static_cast<int>(m_toneQuality));
}

void HVVoiceInteractionRoomView::constructViewHierarchy()
{
    m_anchorView = std::make_shared<HVVoiceAnchorView>();
    m_anchorView->setBackgroundColor(hv_mediumDarkBgColor());
    m_anchorView->setCornerRadius(dp(25));
    addSubview(m_anchorView);

    m_onSeatLabel = std::make_shared<ui::Label>();
    addSubview(m_onSeatLabel);

    m_exitButton = std::make_shared<ui::Button>();
    if (auto exit = hv_imagePathForResource("voice_exit"))
        m_exitButton->setImage(*exit, ui::ControlState::Normal);
    m_exitButton->setBackgroundColor(hv_mediumDarkBgColor());
    m_exitButton->setCornerRadius(dp(15));
    m_exitButton->setAccessibilityIdentifier("voiceRoom.exit");
    m_exitButton->addTouchUpInsideAction([this](ui::Button&) { exitButtonEvent(); });
    addSubview(m_exitButton);

    m_audienceListView = std::make_shared<HVVoiceAudienceListView>();
    addSubview(m_audienceListView);

    m_pageControl = std::make_shared<ui::PageControl>();
    m_pageControl->setNumberOfPages(kSeatPages);
    m_pageControl->setCurrentPageIndicatorTintColor(hv_themeColor());
    m_pageControl->setPageIndicatorTintColor(hv_LightWhiteColor());
    addSubview(m_pageControl);

    ui::CollectionViewFlowLayout layout;
    layout.scrollDirection = ui::ScrollDirection::Vertical;
    // At a width of 400, with dp taken one to one, these insets leave 260. Three cells of 60 take
    // 180, and the other 80 spread into two gaps of 40, above the minimum of 20.
    layout.sectionInset = ui::EdgeInsets { dp(20), dp(70), 0, dp(70) };
    layout.minimumLineSpacing = dp(20);
    layout.minimumInteritemSpacing = dp(20);
    // The flow spreads every full row but a section's last over the width;
    // the seats of the last row take the columns of the first, so both pages
    // of the grid look alike.
    layout.itemAttributesHook = [](std::vector<ui::FlowItemAttributes> items) {
        // Starts at the second row, so the first is only read: the seat at index 10 takes the x of
        // index 1. With three seats or fewer nothing changes.
        for (size_t i = kVoiceSeatColumns; i < items.size(); ++i)
            items[i].frame.origin.x = items[i % kVoiceSeatColumns].frame.origin.x;
        return items;
    };
    m_seatCollectionView = std::make_shared<ui::CollectionView>(ui::Rect {}, layout);
    m_seatCollectionView->setBackgroundColor(ui::Color::clearColor());
    m_seatCollectionView->setPagingEnabled(true);
    m_seatCollectionView->registerClass<HVVoiceRoomSeatCell>(HVVoiceRoomSeatCell::kReuseIdentifier);
    m_seatCollectionView->setDataSource(this);
    m_seatCollectionView->setDelegate(this);
    m_seatCollectionView->setDidEndDeceleratingHandler([this](ui::ScrollView& grid) {
        // The integer part of the pages scrolled; a page's offset may come
        // out a hair under its multiple of the height.
        const double height = grid.bounds().height();
        // Before the first layout the height is zero and there is no page to work out.
        if (height > 0) {
            // With a height of 160, an offset of 319.9999999 is just under 2 pages; the small
            // addend lifts it over 2 before the floor.
            const double pages = std::floor(grid.contentOffset().y / height + 1e-6);
            // A pull beyond the top gives a negative page, which size_t can't hold.
            m_pageControl->setCurrentPage(static_cast<size_t>(std::max(0.0, pages)));
        }
    });
    addSubview(m_seatCollectionView);

    m_messageView = std::make_shared<HVVoiceRoomMessageView>();
    addSubview(m_messageView);

    m_menuView = std::make_shared<HVVoiceMenuView>();
    m_menuView->setDelegate(this);
    addSubview(m_menuView);

    m_linkStateView = std::make_shared<HVVoiceLinkStateView>();
    m_linkStateView->setHidden(true);
    addSubview(m_linkStateView);
}

double HVVoiceInteractionRoomView::seatGridHeight() const
{
    // Must match the side in sizeForItemAtIndexPath. At a width of 400 a cell is 60 and the grid
    // 160 high: top inset 20, row, spacing 20, row. The third row then starts at 180, which is 20
    // into the second page, so both pages show their two rows at the same place and 12 seats fill
    // them exactly.
    const double cell = (HVInterfaceHelper::hv_interfaceWidth() - dp(220)) / 3;
    return 2 * cell + 2 * dp(20);
}

void HVVoiceInteractionRoomView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    const double width = bounds().width();
    const double height = bounds().height();

    const ui::Rect anchor(dp(18), dp(18), dp(180), dp(50));
    m_anchorView->setFrame(anchor);
    const ui::Size label = m_onSeatLabel->sizeThatFits(ui::Size(width, height));
    m_onSeatLabel->setFrame(ui::Rect(anchor.minX() + dp(6), anchor.maxY() + dp(6), label.width, label.height));
    // The exit button's right inset is the one length scaled away from zero.
    const ui::Rect exit = voiceFrameAtRight(width - dp(18), anchor.minY(), dp(30), dp(30));
    m_exitButton->setFrame(exit);
    const ui::Rect strip = voiceFrameAtRight(width - dp(10), exit.maxY() + dp(10), dp(95), dp(20));
    m_audienceListView->setFrame(strip);
    const ui::Rect grid(0, strip.maxY() + dp(20), width, seatGridHeight());
    m_seatCollectionView->setFrame(grid);

    // The indicator is laid out lying down, then turned a quarter about its
    // centre so that its dots run top to bottom.
    m_pageControl->setTransform(ui::AffineTransform());
    // The turn left by an earlier pass has just been taken off, so size and frame are worked out
    // for an upright control; otherwise each later pass would start from a turned one.
    const ui::Size dots = m_pageControl->sizeThatFits(ui::Size(width, height));
    m_pageControl->setFrame(ui::Rect(dp(-10), grid.midY() - dots.height / 2, dots.width, dots.height));
    m_pageControl->setTransform(ui::AffineTransform::rotation(M_PI / 2));

    const double messageTop = grid.maxY() + dp(20);
    // The 50 kept free on the right hold the menu, which takes 36 and a margin of 10. On a low
    // screen the height stops at zero.
    m_messageView->setFrame(
        ui::Rect(0, messageTop, std::max(0.0, width - dp(50)), std::max(0.0, height - dp(20) - messageTop)));
    m_menuView->setFrame(voiceFrameAtRight(width - dp(10), height - dp(26) - dp(128), dp(36), dp(128)));
    // Under the seat count, in the grid's empty top inset.
    const ui::Size line = m_linkStateView->sizeThatFits(ui::Size(width, height));
    m_linkStateView->setFrame(ui::Rect(anchor.minX(), m_onSeatLabel->frame().maxY() + dp(4), line.width, line.height));
}

void HVVoiceInteractionRoomView::exitButtonEvent()
{
    // Only asks the model to leave; the page itself goes when popToPrevious is called.
    m_viewModel->exitRoom();
}

std::vector<std::shared_ptr<HVVoiceMenuItem>> HVVoiceInteractionRoomView::getMenuItems() const
{
    std::vector<std::shared_ptr<HVVoiceMenuItem>> items;
    const auto addItem = [&](const char* image, int64_t type) {
        auto item = std::make_shared<HVVoiceMenuItem>();
        item->normalImage = hv_imagePathForResource(image);
        item->selectImage = item->normalImage;
        item->type = type;
        items.push_back(std::move(item));
    };
    // The items follow role and seat: an owner with a seat gets both, another member with a seat
    // the setting alone, and one whose seat index is −1 gets none.
    if (m_role == HVVoiceRoomViewModel::RoleOwner)
        addItem("voice_message", HVVoiceMenuItem::TypeApply);
    if (m_viewModel && m_viewModel->mSelfSeatIndex() != -1)
        addItem("voice_setting", HVVoiceMenuItem::TypeVoiceSetting);
    return items;
}

void HVVoiceInteractionRoomView::recountSeats()
{
    // Counted here on the main thread, where the view model changes its
    // seats, so the list is never read while it changes.
    const auto& seats = m_viewModel->anchorSeatList();
    int64_t count = std::count_if(seats.begin(), seats.end(), [](const auto& seat) { return seat && seat->isUsed; });
    const auto& master = m_viewModel->masterAnchor();
    // The master is counted apart from anchorSeatList: three used seats and a used master give 4.
    if (master && master->isUsed)
        ++count;
    const ui::Font regular = hv_regularFontOfSize(12);
    const ui::Font bold = hv_boldFontOfSize(12);
    ui::AttributedString text("上麦人数：", hv_LightWhiteColor(), regular);
    text.append(std::to_string(count), ui::Color::systemRedColor(), bold);
    text.append(" / ", hv_LightWhiteColor(), regular);
    text.append(std::to_string(m_roomInfo ? m_roomInfo->memberCount : 0), hv_themeColor(), bold);
    m_onSeatLabel->setAttributedText(text);
    // The label is as wide as its text, so a count going from 9 to 10 needs a new frame.
    setNeedsLayout();
}

void HVVoiceInteractionRoomView::destroyVoiceRoomHandler(std::function<void()> completion)
{
    HVProgressHUD::hv_showLoading("", HVInterfaceHelper::hv_topVisibleWindow().get());
    const auto& user = HVGlobal::global().userInfo();
    // Missing room info sends room 0 and a missing user an empty id; the request goes out all the
    // same.
    HVParameters parameters = { { "roomId", m_roomInfo ? m_roomInfo->roomID : 0 },
        { "userId", user ? user->userId : std::string() } };
    // The page is left whatever the platform answers; the API client has
    // shown why a delete failed.
    auto finished = std::make_shared<std::function<void()>>(std::move(completion));
    (void)HVNetworkHelper::requestVoiceRoomDestroyWithParameters(parameters,
        [finished](bool, int, const std::string&, const nlohmann::json&, const nlohmann::json&) {
            // Both callbacks share the one completion, which may be empty; it runs after the
            // loading sign has been told to hide.
            HVProgressHUD::hv_hide();
            if (*finished)
                (*finished)();
        },
        [finished](const HVError&) {
            HVProgressHUD::hv_hide();
            if (*finished)
                (*finished)();
        });
}

void HVVoiceInteractionRoomView::leavePage()
{
    // The refresh is posted even when there is no controller to pop from. Nothing here uses a
    // member, so this can run as a completion without holding on to the screen.
    HVNotification::postNotificationName(HVNotification_VoiceRoomList_Refresh);
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}

void HVVoiceInteractionRoomView::popToPrevious()
{
    // The pop may release this screen and with it the view model, which is
    // still inside the call that asked for it: the model lives on until a
    // later turn of the main queue.
    foundation::dispatchMainAsync([keep = m_viewModel] { (void)keep; });
    // For the owner the page stays under the loading sign until the request has ended; others
    // leave at once.
    if (m_role == HVVoiceRoomViewModel::RoleOwner)
        destroyVoiceRoomHandler(&HVVoiceInteractionRoomView::leavePage);
    else
        leavePage();
}

void HVVoiceInteractionRoomView::refreshAnchorInfos()
{
    // Without a master the anchor view keeps what it last showed; the grid and the count are
    // redrawn regardless.
    if (const auto& master = m_viewModel->masterAnchor())
        m_anchorView->setSeatInfo(*master, m_viewModel->userMuteMap());
    m_seatCollectionView->reloadData();
    recountSeats();
}

void HVVoiceInteractionRoomView::onAnchorMute(bool)
{
    // The flag isn't needed, as the refresh reads the mute state from userMuteMap.
    refreshAnchorInfos();
}

void HVVoiceInteractionRoomView::onSeatMute(bool isMute)
{
    showMessage(isMute ? "您被主播禁言" : "您被主播解除禁言");
}

void HVVoiceInteractionRoomView::refreshMsgView()
{
    m_messageView->refreshList();
}

void HVVoiceInteractionRoomView::recoveryVoiceSetting()
{
    m_menuView->setViewModel(m_viewModel);
    // Built anew on each call, because taking or leaving a seat adds or removes the setting item.
    m_menuView->setItems(getMenuItems());
}

void HVVoiceInteractionRoomView::audienceListRefresh()
{
    m_audienceListView->setViewModel(m_viewModel);
    m_audienceListView->reloadAudienceList();
    if (m_applyPopup) {
        // menuViewClickItem loads this panel's list when it opens; the reload here is what brings
        // later changes into it.
        if (auto panel = std::dynamic_pointer_cast<HVVoiceApplyView>(m_applyPopup->view())) {
            panel->setViewModel(m_viewModel);
            panel->relodLoadList();
        }
    }
}

void HVVoiceInteractionRoomView::audiceneListWithShow(bool)
{
    if (m_invitationPopup)
        m_invitationPopup->dismiss();
}

void HVVoiceInteractionRoomView::refreshTakeInvitations()
{
    m_menuView->refreshMenuView();
    if (m_invitationPopup) {
        if (auto panel = std::dynamic_pointer_cast<HVVoiceAudienceView>(m_invitationPopup->view())) {
            panel->setViewModel(m_viewModel);
            panel->relodLoadList();
        }
    }
}

void HVVoiceInteractionRoomView::refreshAudioLink()
{
    using AudioLink = HVVoiceRoomViewModel::AudioLink;
    const AudioLink link = m_viewModel->audioLink();
    m_linkStateView->setHidden(link == AudioLink::Connected);
    // While reconnecting no action is offered; after giving up, the action starts a new attempt if
    // the model still exists. It holds the model weakly, so the view doesn't keep it alive.
    if (link == AudioLink::Reconnecting) {
        m_linkStateView->setState("语音连接已断开，正在重新连接…", nullptr);
    } else if (link == AudioLink::GivenUp) {
        std::weak_ptr<HVVoiceRoomViewModel> model = m_viewModel;
        m_linkStateView->setState("语音连接已断开", [model] {
            if (auto shown = model.lock())
                shown->reconnectAudioRoom();
        });
    }
    setNeedsLayout();
}

void HVVoiceInteractionRoomView::showMessage(const std::string& message)
{
    HVProgressHUD::hv_showWarn(message, HVInterfaceHelper::hv_topVisibleWindow().get());
}

void HVVoiceInteractionRoomView::showActionSheetTitle(const std::string& title, const std::string& message,
    const std::vector<std::string>& actionTitles, const std::vector<ui::Color>& actionTitleColors,
    std::function<void(int64_t index)> action)
{
    auto card = std::make_shared<HVAlertView>(title, message, HVInterfaceHelper::hv_interfaceWidth());
    if (card->titleLabel())
        card->titleLabel()->setTextColor(hv_themeColor());
    // The card grows by its rows; the presenter places it whole as it is
    // when shown.
    auto popup = std::make_shared<ui::PopupPresenter>(card, card->frame().size);
    // The buttons sit in the card and the card in the popup, so a strong pointer in their
    // callbacks would form a cycle.
    std::weak_ptr<ui::PopupPresenter> weakPopup = popup;
    // One copy of the callback serves all the buttons. It gets the index of the pressed title,
    // counted from 0, and runs after the popup has been told to close, so it can open another.
    auto chosen = std::make_shared<std::function<void(int64_t)>>(std::move(action));
    for (size_t i = 0; i < actionTitles.size(); ++i) {
        auto button = HVAlertButton::buttonWithTitle(actionTitles[i], [weakPopup, chosen, i](HVAlertButton&) {
            if (auto shown = weakPopup.lock())
                shown->dismiss();
            if (*chosen)
                (*chosen)(static_cast<int64_t>(i));
        });
        // Colours may be fewer than titles: with three titles and one colour, the second and third
        // buttons keep their own.
        if (i < actionTitleColors.size())
            button->setTitleColor(actionTitleColors[i], ui::ControlState::Normal);
        card->addAction(button);
    }
    popup->setPresentationStyle(ui::PopupPresentationStyle::SlideFromBottom);
    popup->setLayout(ui::PopupLayout::Bottom);
    popup->showInView(*this);
}

std::shared_ptr<ui::PopupPresenter> HVVoiceInteractionRoomView::showBottomPanel(std::shared_ptr<ui::View> panel,
    ui::Size size)
{
    auto popup = std::make_shared<ui::PopupPresenter>(std::move(panel), size);
    popup->setPresentationStyle(ui::PopupPresentationStyle::SlideFromBottom);
    popup->setLayout(ui::PopupLayout::Bottom);
    popup->showInView(*this);
    // Handed back so that callers can later reach the panel through the popup, or dismiss it.
    return popup;
}

void HVVoiceInteractionRoomView::showAudienceAlertSeat(const std::shared_ptr<HVSeatInfoModel>& seat)
{
    auto panel = std::make_shared<HVVoiceAudienceView>();
    panel->setSeatInfo(seat);
    panel->setViewModel(m_viewModel);
    // The load comes last, once the panel has its seat and model.
    panel->relodLoadList();
    m_invitationPopup = showBottomPanel(panel, ui::Size(HVInterfaceHelper::hv_interfaceWidth(), dp(200)));
}

void HVVoiceInteractionRoomView::menuViewClickItem(HVVoiceMenuView&, const std::shared_ptr<HVVoiceMenuItem>& item)
{
    if (!item)
        return;
    const ui::Size size(HVInterfaceHelper::hv_interfaceWidth(), dp(200));
    // The role is tested again here, although getMenuItems gives this item to the owner alone.
    if (item->type == HVVoiceMenuItem::TypeApply && m_role == HVVoiceRoomViewModel::RoleOwner) {
        auto panel = std::make_shared<HVVoiceApplyView>();
        panel->setViewModel(m_viewModel);
        panel->relodLoadList();
        m_applyPopup = showBottomPanel(panel, size);
    } else if (item->type == HVVoiceMenuItem::TypeVoiceSetting) {
        auto panel = std::make_shared<HVVoiceEffectView>();
        // No separate load is needed: this panel reloads its rows when its model is set.
        panel->setViewModel(m_viewModel);
        m_voiceEffectPopup = showBottomPanel(panel, size);
    }
}

size_t HVVoiceInteractionRoomView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    // The grid has its data source from construction on, before setUp brings the model. Answering
    // 0 until then also means there is no item for which the methods below would need one.
    return m_viewModel ? m_viewModel->anchorSeatList().size() : 0;
}

std::shared_ptr<ui::CollectionViewCell> HVVoiceInteractionRoomView::cellForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath)
{
    // A static cast is enough because this identifier is registered with HVVoiceRoomSeatCell
    // alone.
    auto cell = std::static_pointer_cast<HVVoiceRoomSeatCell>(
        collectionView.dequeueReusableCell(HVVoiceRoomSeatCell::kReuseIdentifier, indexPath));
    const auto& seats = m_viewModel->anchorSeatList();
    if (cell && indexPath.item < seats.size() && seats[indexPath.item])
        cell->configureCellWithSeatInfo(*seats[indexPath.item], m_viewModel->userMuteMap());
    return cell;
}

std::optional<ui::Size> HVVoiceInteractionRoomView::sizeForItemAtIndexPath(ui::CollectionView& collectionView,
    const ui::IndexPath&)
{
    // Before the first layout the width is 0 and the formula gives a negative side, so it stops at
    // 0.
    const double side = std::max(0.0, (collectionView.bounds().width() - dp(220)) / 3);
    return ui::Size(side, side);
}

void HVVoiceInteractionRoomView::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    const auto& seats = m_viewModel->anchorSeatList();
    if (indexPath.item >= seats.size())
        return;
    // The seat stays alive through its action, whatever the model does.
    const std::shared_ptr<HVSeatInfoModel> seat = seats[indexPath.item];
    // The action counts seats from 1, so the cell at index 0 passes 1.
    if (seat && seat->action)
        seat->action(static_cast<int64_t>(indexPath.item) + 1);
}
