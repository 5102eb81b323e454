/*
 * Hosts one group's chat screen under a three-button bar and turns that screen's callbacks into
 * platform rows and pages. create() registers the page as a listener; setConversationData() then
 * builds the chat and, for a group, starts the all-mute check and the reconnect observer. A custom
 * message becomes cell data, then a cell, and a tap on it is routed by the concrete type of that
 * data. Late answers from the IM SDK and the packet opener come back through weak pointers, while
 * the closing animation holds the page strongly until it is removed.
 */
#include "platform/im_groups/HVGameChatView.h"

#include "platform/core/HVAlertHelper.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVLogManager.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVSafariViewController.h"
#include "platform/core/HVUserInfo.h"
#include "platform/im_chat/ChatInputBar.h"
#include "platform/im_chat/HVCustomMessageCellData.h"
#include "platform/im_chat/HVIMPacketCell.h"
#include "platform/im_chat/HVPacketOpener.h"
#include "platform/im_chat/HVShareMessageCells.h"
#include "platform/im_chat/MessageCell.h"
#include "platform/im_chat/MessageDataProvider.h"
#include "platform/im_chat/MessageListController.h"
#include "platform/im_groups/HVGameGroup.h"
#include "platform/im_groups/HVGroupEnterView.h"
#include "platform/im_groups/HVGroupInfoView.h"
#include "platform/im_groups/HVGroupNoticesView.h"
#include "platform/im_groups/HVImReconnectObserver.h"
#include "platform/im_groups/HVLevelComparisonView.h"
#include "platform/im_groups/HVLevelDetailView.h"
#include "platform/usercenter/HVRouteHelper.h"
#include "platform/usercenter/HVUserController.h"

#include "vendors/im/V2TIMManager.h"
#include "vendors/im/V2TIMTypes.h"
#include "vendors/im/kit/ConversationCellData.h"
#include "vendors/im/kit/MessageCellData.h"

#include "os/ui/Animation.h"
#include "os/ui/Button.h"
#include "os/ui/IndexPath.h"
#include "os/ui/PopupPresenter.h"
#include "os/ui/TableView.h"
#include "os/ui/Transition.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

namespace {

// The two items of the kit's more panel a game chat keeps: choose a photo,
// take a picture.
constexpr size_t kKeptMoreItems = 2;

// Empty when no user is loaded, so a trade page can still be opened without a login.
std::string loggedInUserId()
{
    const auto& user = HVGlobal::global().userInfo();
    return user ? user->userId : std::string();
}

// Takes the container whose content has just changed, not the new overlay.
void fadeIn(ui::View& view)
{
    ui::beginTransition(view, { ui::TransitionType::Fade, ui::TransitionEdge::FromRight, HVGameChatView::kFadeSeconds });
}

} // namespace

// Registering needs a shared pointer to the page, and none exists while the constructor runs, so
// it is done here. A page made directly with make_shared is not in the registry.
std::shared_ptr<HVGameChatView> HVGameChatView::create(const ui::Rect& frame)
{
    auto page = std::make_shared<HVGameChatView>(frame);
    ChatController::listenerRegistry().addListener(page);
    return page;
}

HVGameChatView::HVGameChatView(const ui::Rect& frame)
    : ui::View(frame)
{
    setBackgroundColor(hv_colorWithHexString("#2a2a2a", 1));
    // The bar is built at construction, so layoutSubviews() can use it and its buttons without
    // null tests; the chat alone may still be missing there.
    setupNavigationBar();
}

HVGameChatView::~HVGameChatView()
{
    // The entry is taken out by raw address, since no shared pointer to the page can be had any
    // more during destruction.
    ChatController::listenerRegistry().removeListener(this);
}

// The bar must exist before this is called, as the button is added to it at the end. The radius is
// given apart from the side: the back button passes half its side, 30 / 2 = 15, which makes it
// round, while the other two pass 8.
std::shared_ptr<ui::Button> HVGameChatView::makeBarButton(const char* image, double side, double cornerRadius,
    const char* identifier)
{
    auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, dp(side), dp(side)));
    // A missing picture leaves the button without an image, but it is still added and can be
    // tapped.
    if (auto picture = hv_imagePathForResource(image))
        button->setImage(*picture);
    button->setBackgroundColor(hv_mediumDarkBgColor());
    button->setCornerRadius(dp(cornerRadius));
    button->setClipsToBounds(true);
    button->setAccessibilityIdentifier(identifier);
    m_navigationBar->addSubview(button);
    return button;
}

void HVGameChatView::setupNavigationBar()
{
    m_navigationBar = std::make_shared<ui::View>();
    m_navigationBar->setBackgroundColor(ui::Color::clearColor());
    addSubview(m_navigationBar);

    // Turns a member function into a tap handler. The inner lambda copies the member pointer,
    // because the argument is gone by the time a button is tapped.
    const auto act = [this](void (HVGameChatView::*event)()) {
        return [this, event](ui::Button&) {
            // The page owns its buttons, so it is alive while they are tapped.
            (this->*event)();
        };
    };
    m_backButton = makeBarButton("arrow_back", kBackSide, kBackSide / 2, "groupChat.back");
    m_backButton->addTouchUpInsideAction(act(&HVGameChatView::backEvent));
    m_moreButton = makeBarButton("chat_more", kButtonSide, 8, "groupChat.more");
    m_moreButton->addTouchUpInsideAction(act(&HVGameChatView::moreButtonEvent));
    m_noticeButton = makeBarButton("chat_notice", kButtonSide, 8, "groupChat.notice");
    m_noticeButton->addTouchUpInsideAction(act(&HVGameChatView::notificationEvent));
}

void HVGameChatView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const ui::Rect area = bounds();
    // Before setConversationData() there is no chat, and a layout pass then places the bar alone.
    if (m_chat && m_chat->isViewLoaded())
        m_chat->view()->setFrame(area);

    const double barHeight = dp(kBarHeight);
    m_navigationBar->setFrame({ 0, dp(kBarTop), area.width(), barHeight });
    const double back = dp(kBackSide);
    const double side = dp(kButtonSide);
    m_backButton->setFrame({ dp(kBarMargin), (barHeight - back) / 2, back, back });
    // The right-hand buttons are placed from the right edge inwards. With a width of 800 and dp()
    // leaving sizes as they are, the more button starts at 800 - 30 - 40 = 730 and the notice
    // button at 730 - 10 - 40 = 680.
    const double moreX = area.width() - dp(kBarMargin) - side;
    m_moreButton->setFrame({ moreX, (barHeight - side) / 2, side, side });
    m_noticeButton->setFrame({ moreX - dp(kButtonGap) - side, (barHeight - side) / 2, side, side });
    // The bar lies over the top of the chat; its first message starts below.
    if (m_chat && m_chat->isViewLoaded())
        m_chat->setTopBarBottom(m_navigationBar->frame().maxY());
}

void HVGameChatView::setConversationData(const std::shared_ptr<vendors::im::ConversationCellData>& conversationData)
{
    if (!conversationData)
        return;
    m_conversationData = conversationData;

    // The conversation and the shortened menu are set before view() is first asked for below, so
    // the chat is configured by the time its view goes in.
    m_chat = std::make_shared<ChatController>();
    m_chat->setConversationData(*conversationData);
    std::vector<vendors::im::InputMoreCellData> menus = m_chat->moreMenus();
    // The first items are kept, so this relies on the kit listing photo and camera first. Without
    // the size test, resize() would pad a shorter list with empty items.
    if (menus.size() > kKeptMoreItems)
        menus.resize(kKeptMoreItems);
    m_chat->setMoreMenus(std::move(menus));

    // Without a navigator the chat's view is still shown, but the chat has no parent controller.
    if (auto navigator = HVInterfaceHelper::userController())
        navigator->addChildViewController(m_chat);
    else
        HVLogManager::customLogWithFunction(__func__, __LINE__, "no panel navigator for the group chat");
    // Index 0 puts the chat beneath the bar added by the constructor, so the buttons stay visible
    // and can be tapped.
    insertSubview(m_chat->view(), 0);
    m_chat->view()->setFrame(bounds());
    // This closes the sequence begun by addChildViewController(), so it comes after the view is in
    // place; it is skipped when the chat got no parent.
    if (auto navigator = m_chat->parentViewController())
        m_chat->didMoveToParentViewController(navigator);

    // Without a group id there is no all-mute state or join request to follow, so neither the
    // check nor the observer is set up.
    if (!conversationData->groupID.empty()) {
        checkTitle();
        // The page owns the observer, so a strong pointer in its callback would form a cycle and
        // neither would ever be freed.
        std::weak_ptr<HVGameChatView> weak = std::static_pointer_cast<HVGameChatView>(shared_from_this());
        m_reconnectObserver = std::make_unique<HVImReconnectObserver>([weak] {
            auto page = weak.lock();
            if (!page)
                return;
            page->refreshAllMute();
            // The join requests read as the chat opened may have failed, or
            // new ones came while the link was away.
            if (page->m_chat)
                page->m_chat->getPendencyList();
        });
    }
}

void HVGameChatView::refreshAllMute()
{
    if (!m_chat || !m_conversationData)
        return;
    // The answer comes later, so the chat is held weakly and the id by value: a late answer
    // neither keeps a closed chat alive nor touches the page.
    std::weak_ptr<ChatController> chat = m_chat;
    const std::string groupID = m_conversationData->groupID;
    vendors::im::V2TIMManager::sharedInstance().getGroupsInfo(
        { groupID },
        [chat, groupID](const std::vector<vendors::im::V2TIMGroupInfoResult>& results) {
            auto controller = chat.lock();
            // Only a single successful result for the very group asked about counts; with anything
            // else the cover stays as it was.
            if (!controller || results.size() != 1 || results[0].resultCode != 0 || results[0].info.groupID != groupID)
                return;
            auto input = controller->inputController();
            // A missing input controller gives a null bar, which is skipped. An unset all-mute
            // flag counts as not muted: value_or(false) leads to setHidden(true).
            if (auto bar = std::dynamic_pointer_cast<ChatInputBar>(input ? input->inputBar() : nullptr))
                bar->allMuteButton()->setHidden(!results[0].info.allMuted.value_or(false));
        },
        [](int code, const std::string& message) {
            HVLogManager::customLogWithFunction(
                __func__, __LINE__, "group information failed: " + std::to_string(code) + " " + message);
        });
}

// Nothing here reads a title: the call goes on to the chat's own all-mute check, and does nothing
// before a chat is set.
void HVGameChatView::checkTitle()
{
    if (m_chat)
        m_chat->checkGroupAllMute();
}

void HVGameChatView::backEvent()
{
    // A second tap during the fade would start the removal again. The flag is not set back,
    // because a page that has begun to leave does not return.
    if (m_leaving)
        return;
    m_leaving = true;
    // Both animation blocks hold the page, so it lives through the fade even if its opener has let
    // go of it.
    auto self = std::static_pointer_cast<HVGameChatView>(shared_from_this());
    ui::animate(
        kFadeSeconds, [self] { self->setAlpha(0); },
        [self](bool) {
            if (self->m_chat) {
                // Announcing the removal lets the chat screen save its draft.
                self->m_chat->willMoveToParentViewController(nullptr);
                self->m_chat->removeFromParentViewController();
            }
            // The page leaves its superview last, after the chat is detached; the captured pointer
            // keeps it valid until this block ends.
            self->removeFromSuperview();
        });
}

void HVGameChatView::moreButtonEvent()
{
    // The bar's buttons exist from construction on, so a tap may come before any conversation is
    // set.
    if (!m_conversationData)
        return;
    auto profile = std::make_shared<HVGroupInfoView>(bounds());
    profile->setGroupId(m_conversationData->groupID);
    // The join-request model is taken from the chat instead of being made anew, and is null when
    // there is no chat.
    profile->setViewModel(m_chat ? m_chat->pendencyViewModel() : nullptr);
    showOverlay(profile);
}

void HVGameChatView::notificationEvent()
{
    if (!m_conversationData)
        return;
    auto notices = std::make_shared<HVGroupNoticesView>(bounds());
    notices->setGroupId(m_conversationData->groupID);
    showOverlay(notices);
}

std::shared_ptr<vendors::im::MessageCellData> HVGameChatView::chatControllerOnNewMessage(ChatController&,
    const std::shared_ptr<vendors::im::V2TIMMessage>& message)
{
    // Only custom messages are looked up; for other kinds, such as text or pictures, null says
    // that the page supplies no data.
    if (!message || message->elemType != vendors::im::V2TIM_ELEM_TYPE_CUSTOM)
        return nullptr;
    return MessageDataProvider::shareInstance().getCellData(message);
}

std::shared_ptr<MessageCell> HVGameChatView::chatControllerOnShowMessageData(ChatController&,
    const std::shared_ptr<vendors::im::MessageCellData>& data)
{
    std::shared_ptr<MessageCell> cell;
    // The type of the data picks the cell class. The casts also match derived types, so a subclass
    // of one of these must be tested before its base, and a new kind of custom message needs its
    // own branch.
    if (std::dynamic_pointer_cast<HVIMPacketCellData>(data))
        cell = std::make_shared<HVIMPacketCell>("PacketCell");
    else if (std::dynamic_pointer_cast<HVIMTradeShareCellData>(data))
        cell = std::make_shared<HVIMTradeShareCell>("HVIMTradeShareCell");
    else if (std::dynamic_pointer_cast<HVMonmentVideoShareCellData>(data))
        cell = std::make_shared<HVMonmentVideoShareCell>("HVMonmentVideoShareCell");
    else if (std::dynamic_pointer_cast<HVGroupShareCellData>(data))
        cell = std::make_shared<HVGroupShareCell>("HVGroupShareCell");
    else if (std::dynamic_pointer_cast<HVGroupCreateCellData>(data))
        cell = std::make_shared<HVGroupCreateCell>("HVGroupCreateCell");
    // Data of another type leaves the cell null. A cell that was made is filled first, so it is
    // handed over with its content.
    if (cell)
        cell->fillWithData(data);
    return cell;
}

void HVGameChatView::chatControllerOnSelectMessageContent(ChatController& chat, MessageCell& cell)
{
    // The listener registry is common to the chat screens, so a tap in another page's chat can
    // arrive here too; comparing addresses keeps two open pages from both acting on it.
    if (&chat != m_chat.get())
        return;
    const std::shared_ptr<vendors::im::MessageCellData>& data = cell.messageData();
    // Null data or a type not listed matches no cast, and the tap then does nothing here.
    if (auto packet = std::dynamic_pointer_cast<HVIMPacketCellData>(data))
        openPacket(packet);
    else if (auto trade = std::dynamic_pointer_cast<HVIMTradeShareCellData>(data))
        openTradeShare(*trade);
    else if (auto video = std::dynamic_pointer_cast<HVMonmentVideoShareCellData>(data))
        openMomentVideo(*video);
    else if (auto group = std::dynamic_pointer_cast<HVGroupShareCellData>(data))
        openGroupShare(*group);
}

void HVGameChatView::openPacket(const std::shared_ptr<HVIMPacketCellData>& data)
{
    // The row is found again when the answer comes: the list may have
    // changed meanwhile, and a page that went keeps nothing alive.
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    // Serves only as an identity for reloadRowOf() to compare and is never dereferenced, so it
    // need not keep the data alive.
    const vendors::im::MessageCellData* row = data.get();
    HVPacketOpener::openPacketWithCellData(shared_from_this(), data, [weakSelf, row] {
        if (auto self = std::static_pointer_cast<HVGameChatView>(weakSelf.lock()))
            self->reloadRowOf(row);
    });
}

void HVGameChatView::reloadRowOf(const vendors::im::MessageCellData* data)
{
    if (!m_chat || !m_chat->messageController())
        return;
    const std::shared_ptr<MessageListController>& list = m_chat->messageController();
    const auto& rows = list->uiMsgs();
    // The position in the message list is used as the row number in section 0: a match at index 3
    // redraws row 3 and no other. When the data is no longer listed, nothing is redrawn.
    for (size_t index = 0; index < rows.size(); ++index) {
        if (rows[index].get() != data)
            continue;
        if (ui::TableView* table = list->tableView())
            table->reloadRowsAtIndexPaths({ ui::IndexPath { 0, index } },
                ui::TableViewRowAnimation::None);
        return;
    }
}

void HVGameChatView::openTradeShare(const HVIMTradeShareCellData& data)
{
    // With the companion app installed the trade opens there; otherwise its web page is presented
    // over the panel, and only that second way needs the navigator.
    if (HVRouteHelper::isInstallGameBox()) {
        // ordered_json keeps the keys in the order written here, where plain json would sort them.
        nlohmann::ordered_json params = { { "type", 0 }, { "tradeId", data.trade_id } };
        HVRouteHelper::jumpRouteCoulmn(HVRouteHelper::kColumnTrade, HVRouteHelper::gameBoxScreen("tradeDetail"),
            params);
        return;
    }
    auto navigator = HVInterfaceHelper::userController();
    if (!navigator) {
        HVLogManager::customLogWithFunction(__func__, __LINE__, "no panel to show the trade page");
        return;
    }
    navigator->presentViewController(
        HVSafariViewController::initWithURL(HVNetworkHelper::tradeDetailUrl(data.trade_id, loggedInUserId())), true);
}

void HVGameChatView::openMomentVideo(const HVMonmentVideoShareCellData& data)
{
    // What "确定" does is decided now: an app installed while the alert is
    // open still gets the download.
    const bool installed = HVRouteHelper::isInstallGameBox();
    const std::string message = installed ? "当前操作需前往Pellin手游盒子进行，是否立即打开？"
                                          : "当前操作需前往Pellin手游盒子进行，是否下载并安装？";
    nlohmann::ordered_json params = { { "monmentId", data.monment_id }, { "publisher_uid", data.publisher_uid },
        { "gid", data.game_id }, { "type", 0 } };
    // The handler copies the decision and the parameters, not the page, so it still works if the
    // page closes while the alert is open.
    auto alert = HVAlertHelper::alertWithTitle("提示", message, std::string("取消"), "确定", nullptr,
        [installed, params](ui::PopupPresenter& popup) {
            popup.dismiss();
            if (installed)
                HVRouteHelper::jumpRouteCoulmn(HVRouteHelper::kColumnGame, HVRouteHelper::gameBoxScreen("momentVideo"),
                    params);
            else
                HVRouteHelper::downloadGameBox();
        });
    // The alert belongs to the topmost window and not to this page. With no visible window it is
    // not shown, and neither the jump nor the download happens.
    if (auto window = HVInterfaceHelper::hv_topVisibleWindow())
        alert->showInView(*window);
}

void HVGameChatView::openGroupShare(const HVGroupShareCellData& data)
{
    // This game's own groups open their card over the page, members
    // included; any other group opens in the companion app's join screen,
    // which asks the player to log in there.
    if (ui::View* parent = superview(); parent && hv_isGroupOfGame(data.groupId, HVConfigure::gameId().value_or(""))) {
        // The card becomes a sibling above the page, sized to their common superview, so it does
        // not go away with the page.
        auto card = std::make_shared<HVGroupEnterView>(parent->bounds());
        parent->addSubview(card);
        card->setGroupId(data.groupId);
        return;
    }
    // A page without a superview has nowhere to lay the card and comes here as well, as does an
    // unset game id, which matches no group.
    HVRouteHelper::jumpRouteCoulmn(HVRouteHelper::kColumnGroup, HVRouteHelper::gameBoxScreen("joinGroup"),
        nlohmann::ordered_json { { "groupId", data.groupId } }, HVGameBoxLogin::Needed);
}

void HVGameChatView::chatControllerOnClickLevelLabel(ChatController& chat, MessageCell& cell)
{
    if (&chat != m_chat.get() || !cell.messageData())
        return;
    // The sender is compared with the id logged in to the IM SDK: the player's own badge opens the
    // level details, another member's opens a comparison with that member.
    const std::string& sender = cell.messageData()->identifier;
    if (sender == vendors::im::V2TIMManager::sharedInstance().getLoginUser()) {
        showOverlay(std::make_shared<HVLevelDetailView>(bounds()));
        return;
    }
    auto comparison = std::make_shared<HVLevelComparisonView>(bounds());
    comparison->setPkUser(sender);
    showOverlay(comparison);
}

void HVGameChatView::showOverlay(const std::shared_ptr<ui::View>& overlay)
{
    addSubview(overlay);
    // The overlay has to lie above both the chat and the bar; the fade then runs on the page that
    // contains it.
    bringSubviewToFront(overlay.get());
    fadeIn(*this);
}
