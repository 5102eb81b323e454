/*
 * Keeps the rows of one open conversation and draws them in a table, oldest at the top. Messages
 * come from history pages, from live notifications and from a walk back through what was sent
 * while the link was down; each path turns them into row data in transUIMsgFromIMMsg, and the
 * table then reads m_uiMsgs through the data source methods. m_heightCache runs parallel to
 * m_uiMsgs by index, so a change to one must be matched in the other. viewDidLoad has to run
 * before setConversation, which needs the table and starts the first load. Read reports are held
 * back until the list has the history it lacks.
 */
#include "platform/im_chat/MessageListController.h"

#include "platform/im_chat/HVCustomMessageCellData.h"
#include "platform/im_chat/ImKitEntry.h"
#include "platform/im_chat/ImageMessageCell.h"
#include "platform/im_chat/ImageMessageCellData.h"
#include "platform/im_chat/KitMessageCellData.h"
#include "platform/im_chat/KitMessageCells.h"
#include "platform/im_chat/MessageDataProvider.h"
#include "platform/im_chat/SenderBadgeCheck.h"

#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVLogManager.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVUserInfo.h"

#include "vendors/im/V2TIMManager.h"
#include "vendors/im/kit/ImKitStrings.h"
#include "vendors/im/kit/ImKitTime.h"
#include "vendors/im/kit/ImKitToast.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/media/AudioPlayer.h"
#include "os/ui/ActivityIndicator.h"
#include "os/host/ViewLayerHost.h"
#include "os/ui/GestureRecognizer.h"
#include "os/ui/Label.h"
#include "os/ui/MenuController.h"
#include "os/ui/Screen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

using vendors::im::MessageCellData;
using vendors::im::V2TIMManager;
using vendors::im::V2TIMMessage;

namespace {

// One throttled read report at a time for the whole process, as the chat
// has always done: lists opened one after another share the pending report.
bool s_messageListReadReportPending = false;

// Whole seconds since the clock's epoch, with the fraction cut off. transSystemMsgFromDate passes
// it as "now" beside a message's timestamp.
int64_t messageListNowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(foundation::clock().wallNow().time_since_epoch()).count();
}

} // namespace

MessageListController::MessageListController() = default;

// Callbacks hold a weak_ptr to m_alive and lock it before they touch the controller, so one that
// arrives after this object is gone finds the pointer expired and does nothing.
MessageListController::~MessageListController()
{
    *m_alive = false;
    for (const foundation::ObserverToken& token : m_observers)
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
    foundation::NotificationCenter::defaultCenter().removeObserver(m_menuHideObserver);
    // The table holds this object as data source and delegate and is itself shared, so it may
    // outlive the controller. Both are cleared to keep it from calling back.
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

// The flag belongs to the process, not to a list, so a report left pending by one test would
// swallow the first limitReadReport call of the next.
void MessageListController::resetReadReportThrottleForTesting()
{
    s_messageListReadReportPending = false;
}

// Starts from an empty list. m_firstLoad stays true until the first history page has been handled;
// until then read reports are withheld, and that page scrolls to the bottom instead of keeping the
// visible position.
void MessageListController::viewDidLoad()
{
    observeNotifications();
    setUpTable();
    m_heightCache.clear();
    m_uiMsgs.clear();
    m_firstLoad = true;
    m_isActive = true;
}

void MessageListController::viewWillAppear(bool)
{
    m_isInVC = true;
    // Before the first page is in, this sends nothing and only sets m_readReportWithheld;
    // handleHistoryPage then sends the report.
    readedReport();
}

void MessageListController::viewWillDisappear(bool)
{
    m_isInVC = false;
}

void MessageListController::observeNotifications()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    std::weak_ptr<bool> alive = m_alive;
    // Wraps each handler in the liveness check and keeps its token for the destructor. Handlers
    // may therefore capture this without a check of their own.
    auto observe = [&](const char* name, std::function<void(const foundation::Notification&)> handler) {
        m_observers.push_back(center.addObserver(name, [alive, handler](const foundation::Notification& note) {
            if (alive.lock())
                handler(note);
        }));
    };
    observe(ImKitNotification_TIMMessageListener, [this](const foundation::Notification& note) {
        // The pointer form of any_cast gives null when the object holds another type, so a
        // notification with an unexpected payload is ignored instead of throwing.
        if (const auto* message = std::any_cast<V2TIMMessage>(&note.object))
            onNewMessage(*message);
    });
    observe(ImKitNotification_TIMMessageRevokeListener, [this](const foundation::Notification& note) {
        if (const auto* msgID = std::any_cast<std::string>(&note.object))
            onRevokeNotice(*msgID);
    });
    observe(ImKitNotificaiton_TIMMessageModifiedListener, [this](const foundation::Notification& note) {
        if (const auto* message = std::any_cast<V2TIMMessage>(&note.object))
            onModified(*message);
    });
    observe(ImKitNotification_onRecvMessageReceipts, [this](const foundation::Notification& note) {
        if (const auto* receipts = std::any_cast<std::vector<vendors::im::V2TIMMessageReceipt>>(&note.object))
            onReceipts(*receipts);
    });
    observe("ImKitNotification_onMessageStatusChanged", [this](const foundation::Notification& note) {
        if (const auto* msgID = std::any_cast<std::string>(&note.object))
            onStatusChanged(*msgID);
    });
    observe(ImKitNotification_TIMConnListener, [this](const foundation::Notification& note) {
        if (const auto* state = std::any_cast<int32_t>(&note.object))
            onConnectionState(*state);
    });
    observe(HVNotification_chatView_show, [this](const foundation::Notification& note) {
        // User info that is no object, or has no "show" key, gives a null JSON value. That and
        // anything else that is not a boolean counts as hidden. The reference keeps the temporary
        // value alive to the end of the handler.
        const nlohmann::json& show = note.userInfo.is_object() ? note.userInfo.value("show", nlohmann::json())
                                                               : nlohmann::json();
        onChatViewShow(show.is_boolean() && show.get<bool>());
    });
    // m_isActive has to be set first, because readedReport returns at once while it is false.
    auto becameActive = [this](const foundation::Notification&) {
        m_isActive = true;
        readedReport();
    };
    observe(host::kApplicationDidBecomeActiveNotification, becameActive);
    observe(host::kApplicationWillEnterForegroundNotification, becameActive);
    observe(host::kApplicationDidEnterBackgroundNotification,
        [this](const foundation::Notification&) { m_isActive = false; });
}

void MessageListController::setUpTable()
{
    m_tableView = std::make_shared<ui::TableView>(view()->bounds());
    m_tableView->setBackgroundColor(ui::Color::clearColor());
    m_tableView->setAllowsSelection(false);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // These ids are the ones reuseIdentifierOf returns. A new message kind needs both a
    // registration here and a case there, or its row ends up as the empty cell.
    m_tableView->registerClass<TextMessageCell>(kTextCellId);
    m_tableView->registerClass<VoiceMessageCell>(kVoiceCellId);
    m_tableView->registerClass<ImageMessageCell>(kImageCellId);
    m_tableView->registerClass<SystemMessageCell>(kSystemCellId);
    m_tableView->registerClass<FaceMessageCell>(kFaceCellId);
    m_tableView->registerClass<VideoMessageCell>(kVideoCellId);
    m_tableView->registerClass<FileMessageCell>(kFileCellId);
    m_tableView->registerClass<SystemMessageCell>(kJoinGroupCellId);
    m_tableView->registerClass<MergeMessageCell>(kMergeCellId);
    // The fallback of cellForRowAtIndexPath for a row past the end of the list or one without a
    // message cell of its own.
    m_tableView->registerClass<ui::TableViewCell>(kEmptyCellId);

    // The indicator is the table header and takes up kHeaderHeight above the rows until a short
    // history page shows that nothing older is left. handleHistoryPage then sets its height to 0.
    m_indicatorView = std::make_shared<ui::ActivityIndicator>();
    m_indicatorView->setFrame({ 0, 0, m_tableView->bounds().size.width, kHeaderHeight });
    m_tableView->setTableHeaderView(m_indicatorView);

    std::weak_ptr<bool> alive = m_alive;
    m_tableView->setDidScrollHandler([this, alive](ui::ScrollView&) {
        if (alive.lock())
            didScroll();
    });
    m_tableView->setDidEndDeceleratingHandler([this, alive](ui::ScrollView&) {
        if (alive.lock())
            didEndDecelerating();
    });
    auto tap = std::make_shared<ui::TapGestureRecognizer>([this, alive](ui::GestureRecognizer&) {
        if (!alive.lock())
            return;
        if (auto listener = delegate())
            listener->didTapInMessageController(*this);
    });
    // The tap only tells the chat screen (to put the keyboard away); the
    // cells still get their touches.
    tap->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(tap);
    view()->addSubview(m_tableView);
}

// Call after setUpTable, since the table is used without a null check. The conversation must be
// stored before the member query and the first load, as both read their ids from it.
void MessageListController::setConversation(const vendors::im::ConversationCellData& conversation)
{
    // The chat screen sets the frame before handing the conversation over.
    const ui::Rect bounds = view()->bounds();
    m_tableView->setFrame(bounds);
    m_conversation = conversation;
    m_badgeCheck = SenderBadgeCheck::create(conversation.groupID);
    updateSelfGroupMemberFullInfo();
    loadMessage();
    // The list may have appeared before it was given its conversation: a
    // chat opened on the shown tab is read now, not at its next message.
    readedReport();
}

// Asks for the user's own record in the group. One-to-one chats and a missing user id are skipped.
// If the request fails the record stays unset, and onConnectionState asks again at the next
// connected state.
void MessageListController::updateSelfGroupMemberFullInfo()
{
    if (m_conversation.groupID.empty())
        return;
    const auto& user = HVGlobal::global().userInfo();
    const std::string userId = user ? user->userId : std::string();
    if (userId.empty())
        return;
    std::weak_ptr<bool> alive = m_alive;
    V2TIMManager::sharedInstance().getGroupMembersInfo(m_conversation.groupID, { userId },
        [this, alive](const std::vector<vendors::im::V2TIMGroupMemberFullInfo>& members) {
            if (alive.lock() && !members.empty())
                m_selfGroupMemberFullInfo = members.front();
        },
        // Without the record the badge data carries role 0.
        [](int, const std::string&) {});
}

// Asks for the next older page. m_msgForGet is the oldest message fetched so far and is null
// before the first page, which then starts at the newest message. handleHistoryPage moves it on.
void MessageListController::loadMessage()
{
    // One request at a time: a second one sent before the first returns would start from the same
    // m_msgForGet and fetch the same page again.
    if (m_isLoadingMsg || m_noMoreMsg)
        return;
    const bool oneToOne = !m_conversation.userID.empty();
    if (!oneToOne && m_conversation.groupID.empty())
        return;
    m_isLoadingMsg = true;
    // Cleared with each new request so that didScroll may turn the indicator again.
    m_historyFailed = false;
    std::weak_ptr<bool> alive = m_alive;
    auto succ = [this, alive](const std::vector<V2TIMMessage>& page) {
        if (alive.lock())
            handleHistoryPage(page);
    };
    auto fail = [this, alive](int code, const std::string& desc) {
        if (!alive.lock())
            return;
        m_isLoadingMsg = false;
        // Nothing is on its way, so nothing turns until the next request:
        // a scroll that ends at the top, or the IM link's return.
        m_historyFailed = true;
        m_indicatorView->stopAnimating();
        // The IM SDK says so while it restores a lost link: the list asks
        // again when the link is reported back.
        if (code == V2TIMManager::kErrSdkLinkRestoring)
            m_linkLost = true;
        vendors::im::ImKitToast::makeToastError(code, desc);
    };
    auto& manager = V2TIMManager::sharedInstance();
    if (oneToOne)
        manager.getC2CHistoryMessageList(m_conversation.userID, kPageSize, m_msgForGet.get(), succ, fail);
    else
        manager.getGroupHistoryMessageList(m_conversation.groupID, kPageSize, m_msgForGet.get(), succ, fail);
}

// A page arrives newest first. Messages already listed are dropped, the rest become rows above the
// present ones, and the view is either moved to the bottom (first page) or kept on the rows it was
// showing.
void MessageListController::handleHistoryPage(const std::vector<V2TIMMessage>& page)
{
    std::vector<std::shared_ptr<V2TIMMessage>> messages;
    messages.reserve(page.size());
    for (const V2TIMMessage& message : page)
        messages.push_back(std::make_shared<V2TIMMessage>(message));
    // Taken before the duplicates are removed. If every message of the page were listed already,
    // paging would still move on to older ones instead of asking for the same page again.
    if (!messages.empty())
        m_msgForGet = messages.back();
    // A message heard live while this page was on its way is in the list
    // already (the join tip of a chat opened right after joining).
    std::erase_if(messages, [this](const std::shared_ptr<V2TIMMessage>& message) {
        // A message without an id cannot be matched with a listed one, so it is kept.
        return !message->msgID.empty() && indexOfMessageID(message->msgID);
    });
    CellDataList rows = transUIMsgFromIMMsg(messages);

    bool headerVanished = false;
    // Fewer messages than asked for means the start of the history. When the last page happens to
    // be full, the end shows only with the next request, which comes back short or empty.
    if (page.size() < static_cast<size_t>(kPageSize)) {
        m_noMoreMsg = true;
        // Read before the frame is set to height 0, since keepVisibleRowsAfterInsert must know
        // whether the header disappeared in this very call.
        headerVanished = m_indicatorView->frame().size.height > 0;
        m_indicatorView->setFrame({ 0, 0, m_tableView->bounds().size.width, 0 });
        m_tableView->setTableHeaderView(m_indicatorView);
    }
    if (!rows.empty()) {
        const size_t inserted = rows.size();
        m_uiMsgs.insert(m_uiMsgs.begin(), rows.begin(), rows.end());
        // The new rows push every old row to a higher index, so heights cached by index no longer
        // fit.
        m_heightCache.clear();
        m_tableView->reloadData();
        // The layout has to be done before the scroll position is set, so that it is set against
        // the new content.
        m_tableView->layoutIfNeeded();
        if (m_firstLoad) {
            scrollToBottom(false);
            m_isScrollBottom = true;
        } else {
            keepVisibleRowsAfterInsert(inserted, headerVanished);
        }
    }
    m_isLoadingMsg = false;
    m_indicatorView->stopAnimating();
    // Must be false before the report below, because readedReport withholds while it is true. The
    // exchange clears the withheld flag first, so readedReport can set it again if the link is
    // still lost.
    m_firstLoad = false;
    // The report held back while the list lacked its history goes now.
    if (std::exchange(m_readReportWithheld, false))
        readedReport();
}

// Moves the scroll offset by the height added above it, so the same rows stay on screen. Three new
// rows of 40, 60 and 20 move it by 120; if a header of height 30 went away at the same time, by
// 90.
void MessageListController::keepVisibleRowsAfterInsert(size_t inserted, bool headerVanished)
{
    double shift = 0;
    // Uses the same method the table asks, so the sum matches the laid out rows, and rows measured
    // already come from the cache.
    for (size_t row = 0; row < inserted; ++row)
        shift += heightForRowAtIndexPath(*m_tableView, { 0, row }).value_or(0);
    // The indicator above the rows went away with the last page, so the
    // rows below it moved up by its height.
    if (headerVanished)
        shift -= kHeaderHeight;
    const ui::Point offset = m_tableView->contentOffset();
    m_tableView->setContentOffset({ offset.x, offset.y + shift }, ui::ScrollAnimation::None);
}

// Remembers the newest listed message when the link goes, and once it is back fills the gap: with
// the first page if there was none yet, otherwise with loadMissedMessages.
void MessageListController::onConnectionState(int32_t state)
{
    // The IM entry's states: 0 connected, 1 connecting, 2 failed.
    constexpr int32_t kConnected = 0;
    if (state != kConnected) {
        // Kept from the first report of a loss. A later state such as 2 after 1 must not replace
        // it, or the walk back could stop too early and leave a gap.
        if (!m_linkLost && !m_newestBeforeLoss && !m_firstLoad)
            m_newestBeforeLoss = newestListedMessage();
        m_linkLost = true;
        return;
    }
    // True if a state other than connected was reported, or if a history request failed with
    // kErrSdkLinkRestoring. A connected state without a loss before it fetches nothing.
    const bool lost = std::exchange(m_linkLost, false);
    // The member record asked for while the link was away never came.
    if (!m_selfGroupMemberFullInfo)
        updateSelfGroupMemberFullInfo();
    // A first page that failed, or is still to come, while the link was
    // away is asked for now; it reaches up to now, so there is nothing
    // older to catch up with.
    if (m_firstLoad) {
        m_newestBeforeLoss = nullptr;
        loadMessage();
        return;
    }
    if (lost)
        loadMissedMessages();
}

// Starts the walk from the newest message of the service back to m_newestBeforeLoss. If the link
// returns again during a walk, the request is only noted in m_missedAgain, and
// insertMissedMessages starts another walk at its end.
void MessageListController::loadMissedMessages()
{
    if (!m_tableView || (m_conversation.groupID.empty() && m_conversation.userID.empty()))
        return;
    if (m_isLoadingMissed) {
        m_missedAgain = true;
        return;
    }
    // Still null if the loss was learned from a failed request and not from a connection state.
    // The newest row listed now is then the mark to read back to.
    if (!m_newestBeforeLoss)
        m_newestBeforeLoss = newestListedMessage();
    m_isLoadingMissed = true;
    loadMissedPage(nullptr, {});
}

// Fetches one page older than before (null starts at the newest) and calls itself with the growing
// list until the mark is reached. With pages of 20, a mark at message 50 and a newest message 90,
// it reads 90 to 71, then 70 to 51, and stops at 50 on the third page. missed is newest first
// throughout.
void MessageListController::loadMissedPage(std::shared_ptr<V2TIMMessage> before,
    std::vector<std::shared_ptr<V2TIMMessage>> missed)
{
    std::weak_ptr<bool> alive = m_alive;
    auto succ = [this, alive, missed](const std::vector<V2TIMMessage>& page) mutable {
        if (!alive.lock())
            return;
        const std::shared_ptr<V2TIMMessage>& newest = m_newestBeforeLoss;
        bool reached = false;
        for (const V2TIMMessage& message : page) {
            // The list's newest message from before the loss, or anything
            // older, ends the walk.
            if (newest && (message.msgID == newest->msgID || message.timestamp < newest->timestamp)) {
                reached = true;
                break;
            }
            missed.push_back(std::make_shared<V2TIMMessage>(message));
        }
        // Without a listed message to read back to, a list that held the
        // whole history (an empty chat) lacks everything since: the walk
        // goes on to the history's start. Any other list takes one page, as
        // its first load would.
        if (!newest && !m_noMoreMsg)
            reached = true;
        // A page that is not full is the start of the history. The check for an empty list guards
        // the back() below.
        if (!reached && page.size() == static_cast<size_t>(kPageSize) && !missed.empty()) {
            // Copied out before the vector is moved into the next call, which leaves missed
            // without its elements.
            std::shared_ptr<V2TIMMessage> oldest = missed.back();
            loadMissedPage(std::move(oldest), std::move(missed));
            return;
        }
        insertMissedMessages(missed);
    };
    auto fail = [this, alive](int, const std::string&) {
        if (!alive.lock())
            return;
        // The next return of the link tries again from the same message.
        m_isLoadingMissed = false;
        m_missedAgain = false;
    };
    auto& manager = V2TIMManager::sharedInstance();
    if (!m_conversation.userID.empty())
        manager.getC2CHistoryMessageList(m_conversation.userID, kPageSize, before.get(), succ, fail);
    else
        manager.getGroupHistoryMessageList(m_conversation.groupID, kPageSize, before.get(), succ, fail);
}

// Takes the result of the walk, newest first, and puts what the list lacks at its place by age. It
// also ends the walk: the loading flag and the mark are reset, and a noted second walk or a
// withheld report follows.
void MessageListController::insertMissedMessages(const std::vector<std::shared_ptr<V2TIMMessage>>& missed)
{
    // What came in live while the pages were on their way is there already.
    std::vector<std::shared_ptr<V2TIMMessage>> lacking;
    for (const auto& message : missed) {
        if (takeServiceCopyOfOwnRow(*message))
            continue;
        if (message->msgID.empty() || !indexOfMessageID(message->msgID))
            lacking.push_back(message);
    }
    // Measured before the rows go in, with 3 points of tolerance. Content of 1000, an offset of
    // 397 and a table height of 600 give 600 <= 600, so the list counts as at its end; at offset
    // 396 it does not.
    const bool atEnd = m_tableView->contentSize().height - m_tableView->contentOffset().y - 3
        <= m_tableView->bounds().size.height;
    if (!lacking.empty()) {
        // The rows of one message at a time, oldest first, each after the
        // rows of older messages.
        for (auto it = lacking.rbegin(); it != lacking.rend(); ++it) {
            // Each message is converted alone so that a time separator it brings is inserted
            // together with its row.
            CellDataList rows = transUIMsgFromIMMsg({ *it });
            // Looked up anew for each message, as the rows inserted before it have moved the
            // positions.
            const size_t at = insertionIndexFor(**it);
            m_uiMsgs.insert(m_uiMsgs.begin() + static_cast<std::ptrdiff_t>(at), rows.begin(), rows.end());
        }
        m_heightCache.clear();
        // Rows may have gone in at several places, so the whole table is reloaded instead of being
        // told single insertions.
        m_tableView->reloadData();
        m_tableView->layoutIfNeeded();
        if (atEnd)
            scrollToBottom(false);
        else if (auto listener = delegate())
            listener->messageControllerHiddenToBottomButton(*this, false);
        limitReadReport();
    }
    // Cleared before the report at the end, which readedReport would otherwise withhold once more.
    m_isLoadingMissed = false;
    m_newestBeforeLoss = nullptr;
    // History paging goes on from the oldest message listed.
    if (!m_uiMsgs.empty() && !m_msgForGet) {
        for (const auto& row : m_uiMsgs) {
            if (row->innerMessage && !row->innerMessage->msgID.empty()) {
                m_msgForGet = row->innerMessage;
                break;
            }
        }
    }
    // The second walk leaves the withheld report pending and sends it when it finishes. Its mark
    // is the newest row listed by then.
    if (std::exchange(m_missedAgain, false)) {
        loadMissedMessages();
        return;
    }
    if (std::exchange(m_readReportWithheld, false))
        readedReport();
}

// Walks up from the end past newer rows. With rows separator, seq 5, separator, seq 9 and a
// message of seq 7, it passes 9 and its separator and stops below 5, giving index 2. An equal
// message is not newer, so the new one goes after it; an empty list gives 0.
size_t MessageListController::insertionIndexFor(const V2TIMMessage& message) const
{
    const auto newer = [&message](const V2TIMMessage& listed) {
        // Sequence numbers decide only when both messages have one; with a 0 on either side the
        // timestamps are compared.
        if (listed.seq != 0 && message.seq != 0)
            return listed.seq > message.seq;
        return listed.timestamp > message.timestamp;
    };
    size_t at = m_uiMsgs.size();
    while (at > 0) {
        const std::shared_ptr<MessageCellData>& row = m_uiMsgs[at - 1];
        // A time separator belongs to the row after it.
        const bool passedNewer = at < m_uiMsgs.size();
        if (row->innerMessage ? newer(*row->innerMessage) : passedNewer)
            --at;
        else
            break;
    }
    return at;
}

// Searches from the end. Separators carry no message and are skipped, as are messages without an
// id or with sequence number 0. Null if no row qualifies.
std::shared_ptr<V2TIMMessage> MessageListController::newestListedMessage() const
{
    for (auto it = m_uiMsgs.rbegin(); it != m_uiMsgs.rend(); ++it) {
        const std::shared_ptr<V2TIMMessage>& message = (*it)->innerMessage;
        if (message && !message->msgID.empty() && message->seq != 0)
            return message;
    }
    return nullptr;
}

bool MessageListController::belongsToConversation(const V2TIMMessage& message) const
{
    // A group chat shows only its group's messages, a one-to-one chat only
    // that user's messages outside any group, so an empty id on one side
    // never lets another conversation's message in.
    if (!m_conversation.groupID.empty())
        return message.groupID == m_conversation.groupID;
    return !m_conversation.userID.empty() && message.groupID.empty() && message.userID == m_conversation.userID;
}

// Takes messages newest first, as history pages come, and returns rows oldest first. A message
// gives no row, one row, or a separator and its row. Messages of other conversations are dropped
// here, so notification handlers need no check of their own.
MessageListController::CellDataList MessageListController::transUIMsgFromIMMsg(
    const std::vector<std::shared_ptr<V2TIMMessage>>& messages)
{
    CellDataList rows;
    const MessageDataProvider& provider = MessageDataProvider::shareInstance();
    // m_msgForDate moves only when a separator really goes in. A message that ends up without a
    // row takes its separator with it and leaves the date mark as it was.
    auto add = [&](const std::shared_ptr<V2TIMMessage>& message, std::shared_ptr<MessageCellData> separator,
                   std::shared_ptr<MessageCellData> data) {
        if (separator) {
            m_msgForDate = message;
            rows.push_back(std::move(separator));
        }
        rows.push_back(std::move(data));
    };
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        const std::shared_ptr<V2TIMMessage>& message = *it;
        if (!message || !belongsToConversation(*message))
            continue;
        std::shared_ptr<MessageCellData> separator = transSystemMsgFromDate(message->timestamp);
        // A recalled message becomes its tip without asking the delegate and without
        // fillCommonFields, so the tip keeps the fields the provider gave it.
        if (message->status == vendors::im::V2TIM_MSG_STATUS_LOCAL_REVOKED) {
            if (auto tip = provider.getRevokeCellData(message))
                add(message, std::move(separator), std::move(tip));
            continue;
        }
        std::shared_ptr<MessageCellData> data;
        // The delegate may supply its own row data first. The provider is used only when it
        // returns null, and only the provider's rows get the sender's name switched on in a group.
        if (auto listener = delegate())
            data = listener->messageControllerOnNewMessage(*this, message);
        if (!data) {
            data = provider.getCellData(message);
            if (data && !m_conversation.groupID.empty() && !dynamic_cast<SystemMessageCellData*>(data.get()))
                data->showName = true;
        }
        if (!data)
            continue;
        fillCommonFields(*data, message);
        add(message, std::move(separator), std::move(data));
    }
    return rows;
}

void MessageListController::fillCommonFields(MessageCellData& data, const std::shared_ptr<V2TIMMessage>& message) const
{
    // This marks the row as belonging to a message. Separators leave it null, and onModified,
    // insertionIndexFor and newestListedMessage tell the two apart by it.
    data.innerMessage = message;
    // indexOfMessageID compares this copy, so recall, change and duplicate checks depend on it
    // being filled.
    data.msgID = message->msgID;
    data.direction = message->isSelf ? vendors::im::MsgDirectionOutgoing : vendors::im::MsgDirectionIncoming;
    data.identifier = message->sender;
    data.name = !message->nameCard.empty() ? message->nameCard
        : !message->nickName.empty()      ? message->nickName
                                          : message->sender;
    data.setAvatarUrl(message->faceURL);
    switch (message->status) {
    case vendors::im::V2TIM_MSG_STATUS_SENDING:
        data.status = vendors::im::MsgStatus_Sending_2;
        break;
    case vendors::im::V2TIM_MSG_STATUS_SEND_SUCC:
        data.status = vendors::im::MsgStatus_Succ;
        break;
    case vendors::im::V2TIM_MSG_STATUS_SEND_FAIL:
        data.status = vendors::im::MsgStatus_Fail;
        break;
    // Other states leave the status the row data was created with.
    default:
        break;
    }
}

// Compares with the last message that got a separator, not with the one before. With a gap of 300,
// messages at 1000, 1200 and 1400 get separators at 1000 (no mark yet) and 1400 (400 after the
// mark). The difference is absolute because history pages are older than the mark.
std::shared_ptr<MessageCellData> MessageListController::transSystemMsgFromDate(int64_t time) const
{
    if (m_msgForDate && std::llabs(time - m_msgForDate->timestamp) <= kSeparatorGap)
        return nullptr;
    auto separator = std::make_shared<SystemMessageCellData>(vendors::im::MsgDirectionOutgoing);
    separator->content = vendors::im::imKitMessageTimeText(time, messageListNowSeconds());
    separator->reuseId = kSystemCellId;
    return separator;
}

// Adds each row to m_uiMsgs before naming its index to the table, so the index is the last one at
// that moment. The batch lets a separator and its row appear together.
void MessageListController::appendRowsAtEnd(const CellDataList& rows)
{
    m_tableView->beginUpdates();
    for (const auto& row : rows) {
        m_uiMsgs.push_back(row);
        m_tableView->insertRowsAtIndexPaths({ { 0, m_uiMsgs.size() - 1 } }, ui::TableViewRowAnimation::Fade);
    }
    m_tableView->endUpdates();
}

void MessageListController::onNewMessage(const V2TIMMessage& message)
{
    if (!m_tableView)
        return;
    // A message already in the list (loaded with the history that came in
    // while its live copy was on the way) is not added twice.
    if (!message.msgID.empty() && indexOfMessageID(message.msgID))
        return;
    CellDataList rows = transUIMsgFromIMMsg({ std::make_shared<V2TIMMessage>(message) });
    // Empty when the message belongs to another conversation or its kind has no row.
    if (rows.empty())
        return;
    appendRowsAtEnd(rows);
    m_tableView->layoutIfNeeded();
    // The height from the top edge of the view to the end of the content. With an interface height
    // of 800 the limit is 1200: content of 5000 at offset 3900 leaves 1100 and the list follows;
    // at 3700 it leaves 1300 and the button is shown instead.
    const double below = m_tableView->contentSize().height - m_tableView->contentOffset().y;
    if (below < 1.5 * HVInterfaceHelper::hv_interfaceHeight())
        scrollToBottom(true);
    else if (auto listener = delegate())
        listener->messageControllerHiddenToBottomButton(*this, false);
    limitReadReport();
}

void MessageListController::onRevokeNotice(const std::string& msgID)
{
    const std::optional<size_t> index = indexOfMessageID(msgID);
    if (!index)
        return;
    // The posted task holds the row data and not the index, since rows may be added or removed
    // before it runs.
    std::shared_ptr<MessageCellData> data = m_uiMsgs[*index];
    std::weak_ptr<bool> alive = m_alive;
    foundation::RunLoop::main().post([this, alive, data] {
        if (alive.lock())
            revokeMsg(data);
    });
}

void MessageListController::revokeMsg(const std::shared_ptr<MessageCellData>& data)
{
    if (!data || !data->innerMessage)
        return;
    // Searched by object identity. A row that has left the list since the notice is passed over.
    const std::optional<size_t> index = indexOf(data.get());
    if (!index)
        return;
    std::shared_ptr<MessageCellData> tip = MessageDataProvider::shareInstance().getRevokeCellData(data->innerMessage);
    m_uiMsgs.erase(m_uiMsgs.begin() + static_cast<std::ptrdiff_t>(*index));
    // A tip takes over the same index, so its height entry is only marked as unmeasured. Without a
    // tip the entry is removed further down, which moves the later heights up together with their
    // rows.
    if (*index < m_heightCache.size())
        m_heightCache[*index] = 0;
    // Deletion and insertion at the same index in one batch replace the row in place.
    m_tableView->beginUpdates();
    m_tableView->deleteRowsAtIndexPaths({ { 0, *index } }, ui::TableViewRowAnimation::Fade);
    if (tip) {
        m_uiMsgs.insert(m_uiMsgs.begin() + static_cast<std::ptrdiff_t>(*index), tip);
        m_tableView->insertRowsAtIndexPaths({ { 0, *index } }, ui::TableViewRowAnimation::Fade);
    } else if (*index < m_heightCache.size()) {
        m_heightCache.erase(m_heightCache.begin() + static_cast<std::ptrdiff_t>(*index));
    }
    m_tableView->endUpdates();
}

// Builds new row data for the changed message and swaps it in at the same index. If the new
// version gives no row, the old one stays.
void MessageListController::onModified(const V2TIMMessage& message)
{
    const std::optional<size_t> index = indexOfMessageID(message.msgID);
    if (!index)
        return;
    // The replacement takes the old row's place, so it must not add a
    // separator of its own.
    std::shared_ptr<V2TIMMessage> keptForDate = m_msgForDate;
    CellDataList rows = transUIMsgFromIMMsg({ std::make_shared<V2TIMMessage>(message) });
    // A separator has no inner message; what is left after this is the message's own row.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                   [](const auto& row) { return !row->innerMessage; }),
        rows.end());
    m_msgForDate = keptForDate;
    if (rows.empty())
        return;
    m_uiMsgs[*index] = rows.front();
    // 0 means unmeasured, so the table's next question measures the new content.
    if (*index < m_heightCache.size())
        m_heightCache[*index] = 0;
    m_tableView->beginUpdates();
    m_tableView->deleteRowsAtIndexPaths({ { 0, *index } }, ui::TableViewRowAnimation::Fade);
    m_tableView->insertRowsAtIndexPaths({ { 0, *index } }, ui::TableViewRowAnimation::Fade);
    m_tableView->endUpdates();
}

// The first lookup avoids posting a task for messages of other lists. The index is looked up again
// inside the task because it may have changed by then.
void MessageListController::onStatusChanged(const std::string& msgID)
{
    if (!indexOfMessageID(msgID))
        return;
    std::weak_ptr<bool> alive = m_alive;
    foundation::RunLoop::main().post([this, alive, msgID] {
        if (!alive.lock())
            return;
        if (const std::optional<size_t> index = indexOfMessageID(msgID))
            m_tableView->reloadRowsAtIndexPaths({ { 0, *index } }, ui::TableViewRowAnimation::None);
    });
}

void MessageListController::onReceipts(const std::vector<vendors::im::V2TIMMessageReceipt>& receipts)
{
    if (receipts.empty()) {
        HVLogManager::customLogWithFunction(__func__, __LINE__, "Receipt Data Error");
        return;
    }
    const vendors::im::V2TIMMessageReceipt& receipt = receipts.front();
    // The check for an empty id matters in a group chat, where the conversation's own user id may
    // be empty too and would compare equal.
    if (receipt.userID.empty() || receipt.userID != m_conversation.userID)
        return;
    const std::string readText = vendors::im::ImKitStrings::shared().text("messageRead");
    for (size_t row = m_uiMsgs.size(); row-- > 0;) {
        auto cell = std::dynamic_pointer_cast<MessageCell>(m_tableView->cellForRowAtIndexPath({ 0, row }));
        if (!cell || !cell->messageData() || !cell->messageData()->innerMessage)
            continue;
        // A receipt covers everything up to its time: one at 500 marks messages at 480 and 500 as
        // read, but not one at 520. Comparing the text first avoids setting a label that already
        // shows it.
        if (receipt.timestamp >= cell->messageData()->innerMessage->timestamp
            && cell->readReceiptLabel().text() != readText)
            cell->readReceiptLabel().setText(readText);
    }
}

void MessageListController::onChatViewShow(bool show)
{
    m_isInVC = show;
    readedReport();
}

// Sends a report only while the list is shown and the app is active. A report withheld here is
// sent by handleHistoryPage or insertMissedMessages, which clear m_readReportWithheld and call
// back.
void MessageListController::readedReport()
{
    if (!m_isInVC || !m_isActive)
        return;
    // The IM service marks the conversation read up to its newest message:
    // while the list lacks history (its first page, or what came while the
    // link was away) the player has not seen it, and the report waits for
    // the rows to come in.
    if (m_firstLoad || m_linkLost || m_isLoadingMissed) {
        m_readReportWithheld = true;
        return;
    }
    auto ignore = [](int, const std::string&) {};
    auto& manager = V2TIMManager::sharedInstance();
    if (!m_conversation.userID.empty())
        manager.markC2CMessageAsRead(m_conversation.userID, nullptr, ignore);
    else if (!m_conversation.groupID.empty())
        manager.markGroupMessageAsRead(m_conversation.groupID, nullptr, ignore);
}

// The first call starts a one-second wait and calls during it are dropped. Messages at 0, 0.3 and
// 0.9 seconds lead to one report at 1 second, which covers all three because it marks the
// conversation as a whole.
void MessageListController::limitReadReport()
{
    if (s_messageListReadReportPending)
        return;
    s_messageListReadReportPending = true;
    std::weak_ptr<bool> alive = m_alive;
    foundation::RunLoop::main().postAfter(std::chrono::seconds(1), [this, alive] {
        // Reset before the liveness check, so a list closed during the wait does not block the
        // reports of later lists.
        s_messageListReadReportPending = false;
        if (alive.lock())
            readedReport();
    });
}

void MessageListController::scrollToBottom(bool animated)
{
    if (m_uiMsgs.empty() || !m_tableView)
        return;
    // Rows added just before must be laid out first, so that the last row's position is known.
    m_tableView->layoutIfNeeded();
    m_tableView->scrollToRowAtIndexPath({ 0, m_uiMsgs.size() - 1 }, ui::TableViewScrollPosition::Bottom, animated);
}

void MessageListController::setTopInset(double inset)
{
    if (!m_tableView)
        return;
    ui::EdgeInsets insets = m_tableView->contentInset();
    if (insets.top == inset)
        return;
    // Judged before the new inset is set, because the inset changes the smallest offset. A list
    // resting at the top moves with it: going from 0 to 88 sets the offset to -88. A list scrolled
    // further down stays where it is.
    const bool atTop = m_tableView->contentOffset().y <= m_tableView->minimumContentOffset().y;
    insets.top = inset;
    m_tableView->setContentInset(insets);
    if (atTop)
        m_tableView->setContentOffset({ m_tableView->contentOffset().x, -inset });
}

// The indicator turns while the header area is in reach and older messages may still come. This
// method only ever hides the button to the bottom; onNewMessage and insertMissedMessages are what
// show it.
void MessageListController::didScroll()
{
    const double offset = m_tableView->contentOffset().y;
    if (!m_noMoreMsg && !m_historyFailed && offset <= kHeaderHeight)
        m_indicatorView->startAnimating();
    else
        m_indicatorView->stopAnimating();
    if (m_tableView->contentSize().height - offset - 3 <= m_tableView->bounds().size.height) {
        if (auto listener = delegate())
            listener->messageControllerHiddenToBottomButton(*this, true);
    }
}

// Loads only after the scroll has come to rest near the top. loadMessage itself turns away
// repeated calls and calls after the last page.
void MessageListController::didEndDecelerating()
{
    if (m_tableView->contentOffset().y <= kHeaderHeight)
        loadMessage();
}

std::optional<size_t> MessageListController::indexOf(const MessageCellData* data) const
{
    for (size_t i = 0; i < m_uiMsgs.size(); ++i) {
        if (m_uiMsgs[i].get() == data)
            return i;
    }
    return std::nullopt;
}

std::optional<size_t> MessageListController::indexOfMessageID(const std::string& msgID) const
{
    // Rows without an id would otherwise all match an empty one.
    if (msgID.empty())
        return std::nullopt;
    for (size_t i = 0; i < m_uiMsgs.size(); ++i) {
        if (m_uiMsgs[i]->msgID == msgID)
            return i;
    }
    return std::nullopt;
}

// Changes the list and the cache but not the table, so the caller has to delete the table row as
// well. The index must be below m_uiMsgs.size(); the cache may be shorter, and then has nothing to
// remove.
void MessageListController::eraseRow(size_t index)
{
    if (index < m_heightCache.size())
        m_heightCache.erase(m_heightCache.begin() + static_cast<std::ptrdiff_t>(index));
    // Heights after the row moved up by one; the cache keeps them in order.
    m_uiMsgs.erase(m_uiMsgs.begin() + static_cast<std::ptrdiff_t>(index));
}

// An id set on the data wins, then the type decides. dynamic_cast also matches derived types, so a
// type must be tested before its base. An empty result means that no registered cell fits.
std::string MessageListController::reuseIdentifierOf(const MessageCellData& data)
{
    if (!data.reuseId.empty())
        return data.reuseId;
    if (dynamic_cast<const TextMessageCellData*>(&data))
        return kTextCellId;
    if (dynamic_cast<const FaceMessageCellData*>(&data))
        return kFaceCellId;
    if (dynamic_cast<const ImageMessageCellData*>(&data))
        return kImageCellId;
    if (dynamic_cast<const VideoMessageCellData*>(&data))
        return kVideoCellId;
    if (dynamic_cast<const VoiceMessageCellData*>(&data))
        return kVoiceCellId;
    if (dynamic_cast<const FileMessageCellData*>(&data))
        return kFileCellId;
    if (dynamic_cast<const JoinGroupMessageCellData*>(&data))
        return kJoinGroupCellId;
    if (dynamic_cast<const SystemMessageCellData*>(&data))
        return kSystemCellId;
    if (dynamic_cast<const MergeMessageCellData*>(&data))
        return kMergeCellId;
    return {};
}

double MessageListController::mainScreenWidth() const
{
    return ui::Screen::mainScreen().bounds().size.width;
}

size_t MessageListController::numberOfRowsInSection(ui::TableView&, size_t)
{
    return m_uiMsgs.size();
}

// Measures a row once and caches the result. 0 stands for an unmeasured entry, so a row whose
// height really is 0 is worked out at each call.
std::optional<double> MessageListController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    const size_t row = indexPath.row();
    if (row >= m_uiMsgs.size())
        return 0.0;
    if (row < m_heightCache.size() && m_heightCache[row] != 0)
        return m_heightCache[row];
    const MessageCellData& data = *m_uiMsgs[row];
    // A kind neither the kit nor a delegate draws is an empty row.
    double height = 0;
    if (!reuseIdentifierOf(data).empty() || delegate())
        height = data.heightOfWidth(mainScreenWidth());
    // NaN, infinity or a negative height would spoil the sums made from it, such as the shift in
    // keepVisibleRowsAfterInsert.
    if (!std::isfinite(height) || height < 0)
        height = 0;
    // Rows are asked in order, so the row is the cache's next entry or one
    // whose entry was cleared; a row past the end (asked out of order) is
    // answered without caching rather than written at a wrong index.
    if (row < m_heightCache.size())
        m_heightCache[row] = height;
    else if (row == m_heightCache.size())
        m_heightCache.push_back(height);
    return height;
}

// Offers the row to the delegate first and otherwise takes a registered cell by its reuse id. A
// row that yields no MessageCell gets the empty cell, so the table is always handed something to
// show.
std::shared_ptr<ui::TableViewCell> MessageListController::cellForRowAtIndexPath(ui::TableView& tableView,
    const ui::IndexPath& indexPath)
{
    if (indexPath.row() >= m_uiMsgs.size())
        return tableView.dequeueReusableCell(kEmptyCellId, indexPath);
    const std::shared_ptr<MessageCellData>& data = m_uiMsgs[indexPath.row()];
    data->showCheckBox = m_showCheckBox && supportCheckBox(*data);
    if (auto listener = delegate()) {
        // A cell from the delegate gets its delegate and badge check here but is not filled; its
        // content is the delegate's task.
        if (auto cell = listener->messageControllerOnShowMessageData(*this, data)) {
            cell->setDelegate(cellDelegate());
            cell->setBadgeCheck(m_badgeCheck);
            return cell;
        }
    }
    // Stored in the row data, so later calls return it without going through the type checks.
    if (data->reuseId.empty())
        data->reuseId = reuseIdentifierOf(*data);
    auto cell = std::dynamic_pointer_cast<MessageCell>(tableView.dequeueReusableCell(data->reuseId, indexPath));
    if (!cell)
        return tableView.dequeueReusableCell(kEmptyCellId, indexPath);
    // Both are set before fillWithData, so they are in place when the cell takes its content.
    cell->setDelegate(cellDelegate());
    cell->setBadgeCheck(m_badgeCheck);
    cell->fillWithData(data);
    return cell;
}

// The aliasing constructor gives a pointer to the delegate base that shares ownership of the
// controller. The controller itself must be held by a shared_ptr, or shared_from_this throws.
std::shared_ptr<MessageCellDelegate> MessageListController::cellDelegate()
{
    return std::shared_ptr<MessageCellDelegate>(shared_from_this(), static_cast<MessageCellDelegate*>(this));
}
