// The sending half of MessageListController: sending and re-sending with the
// sender badge data, the row's status while it travels, the message menu and
// its actions, multi-select, and the taps on messages.

#include "platform/im_chat/MessageListController.h"

#include "platform/im_chat/HVSafeBaseName.h"
#include "platform/im_chat/ImKitEntry.h"
#include "platform/im_chat/ImageMessageCellData.h"
#include "platform/im_chat/KitMessageCellData.h"
#include "platform/im_chat/MessageCell.h"
#include "platform/im_chat/MessageDataProvider.h"
#include "platform/im_chat/SenderBadgeData.h"

#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVLogManager.h"
#include "platform/core/HVUserInfo.h"

#include "vendors/im/V2TIMManager.h"
#include "vendors/im/kit/ImKitStrings.h"
#include "vendors/im/kit/ImKitToast.h"
#include "vendors/im/kit/ImageViewController.h"

#include "os/foundation/Clock.h"
#include "os/foundation/Pasteboard.h"
#include "os/foundation/Transcript.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/media/AudioPlayer.h"
#include "os/ui/AlertController.h"
#include "os/ui/MenuController.h"
#include "os/ui/Window.h"

#include <chrono>
#include <filesystem>

using vendors::im::MessageCellData;
using vendors::im::MsgStatus;
using vendors::im::V2TIMManager;
using vendors::im::V2TIMMessage;

namespace {

// Whole seconds of wall-clock time, the unit message timestamps are compared in here. The cast
// drops the fraction, so 100.9 s counts as 100.
int64_t messageListSendingNowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(foundation::clock().wallNow().time_since_epoch()).count();
}

std::string messageListKitText(const char* key)
{
    return vendors::im::ImKitStrings::shared().text(key);
}

void messageListLog(const char* function, int line, std::string_view text)
{
    HVLogManager::customLogWithFunction(function, line, text);
}

// A delete the IM SDK refused leaves its rows. One whose message is already
// on its way is told to the player, who sees the row stay; other refusals
// are only logged.
void messageListDeleteFailed(const char* function, int line, int code, const std::string& desc)
{
    messageListLog(function, line, "remove msg failed!");
    if (code == V2TIMManager::kErrSdkMessageOnItsWay)
        vendors::im::ImKitToast::makeToastError(code, desc);
}

} // namespace

// Tries the row types in turn and builds the matching IM message. The result is also stored in the
// row's innerMessage, so row and caller share one object: what sendMessage later writes to it,
// such as time and status, is seen through the row too. The method is const for the controller
// only; the row it is given does change.
std::shared_ptr<V2TIMMessage> MessageListController::transIMMsgFromUIMsg(
    const std::shared_ptr<MessageCellData>& data) const
{
    const V2TIMManager& manager = V2TIMManager::sharedInstance();
    std::optional<V2TIMMessage> message;
    if (auto* text = dynamic_cast<const TextMessageCellData*>(data.get())) {
        message = text->atUserList.empty() ? manager.createTextMessage(text->content)
                                           : manager.createTextAtMessage(text->content, text->atUserList);
    } else if (auto* face = dynamic_cast<const FaceMessageCellData*>(data.get())) {
        message = manager.createFaceMessage(face->groupIndex, face->faceName);
    } else if (auto* image = dynamic_cast<const ImageMessageCellData*>(data.get())) {
        message = manager.createImageMessage(image->path);
    } else if (auto* video = dynamic_cast<const VideoMessageCellData*>(data.get())) {
        message = manager.createVideoMessage(video->videoPath, video->videoType, video->duration, video->snapshotPath);
    } else if (auto* voice = dynamic_cast<const VoiceMessageCellData*>(data.get())) {
        message = manager.createSoundMessage(voice->path, voice->duration);
    } else if (auto* file = dynamic_cast<const FileMessageCellData*>(data.get())) {
        message = manager.createFileMessage(file->path, file->fileName);
    }
    // A row type without a branch above ends here, and so does a null row, since every cast of it
    // fails. This keeps the write to data below from touching a null pointer.
    if (!message)
        return nullptr;
    auto made = std::make_shared<V2TIMMessage>(std::move(*message));
    data->innerMessage = made;
    return made;
}

// Serves first sends and re-sends, told apart by the row's status. MsgStatus_Init means a new row,
// whose IM message is built if it has none yet. Any other status means a re-send: the row must
// already carry its message, and it is taken from its old place and appended at the end again.
// Both ways then share the steps that mark, show and send it.
void MessageListController::sendMessage(const std::shared_ptr<MessageCellData>& data)
{
    if (!data || !m_tableView)
        return;
    std::shared_ptr<V2TIMMessage> message = data->innerMessage;
    std::shared_ptr<MessageCellData> separator;
    // The removal, the separator and the appended row form one table update. Each early return
    // below has to close it with endUpdates first.
    m_tableView->beginUpdates();
    if (data->status != vendors::im::MsgStatus_Init) {
        if (!message) {
            m_tableView->endUpdates();
            messageListLog(__func__, __LINE__, "Unknown message state");
            return;
        }
        // A re-sent row moves to the end of the chat, so its separator is worked out from the
        // present time and not from the time of the first attempt.
        separator = transSystemMsgFromDate(messageListSendingNowSeconds());
        if (const std::optional<size_t> index = indexOf(data.get())) {
            // The list and the table lose the row together; their row counts must agree again when
            // the update closes. A row no longer in the list is simply appended.
            eraseRow(*index);
            m_tableView->deleteRowsAtIndexPaths({ { 0, *index } }, ui::TableViewRowAnimation::Fade);
        }
    } else {
        // A new row may come with its message already made; that one is then sent as it is.
        if (!message)
            message = transIMMsgFromUIMsg(data);
        if (!message) {
            m_tableView->endUpdates();
            messageListLog(__func__, __LINE__, "Unknown message state");
            return;
        }
        // A message not yet sent has no time of its own; it is sent now.
        if (message->timestamp == 0)
            message->timestamp = messageListSendingNowSeconds();
        // Uses the message's own time, which is set by now. No separator may come back, and then
        // none is added below.
        separator = transSystemMsgFromDate(message->timestamp);
    }

    const vendors::im::ImKitConfig& config = ImKitEntry::sharedInstance().config();
    // Meeting groups keep whatever unread setting the message already has; the last-message
    // setting below applies to every conversation.
    if (m_conversation.groupType != kGroupTypeMeeting)
        message->isExcludedFromUnreadCount = config.isExcludedFromUnreadCount;
    message->isExcludedFromLastMessage = config.isExcludedFromLastMessage;

    // Two statuses move together: the row's is read by showIndicatorLater and the cell, the
    // message's by menuItemsFor. On a re-send this also replaces the failed status, so the menu
    // stops offering Resend while the message travels.
    data->status = vendors::im::MsgStatus_Sending;
    message->status = vendors::im::V2TIM_MSG_STATUS_SENDING;
    data->name = MessageDataProvider::shareInstance().getShowName(*message);
    // The own row shows the same stand-in picture as the others' rows until
    // the player's avatar loads.
    if (!data->avatarImage)
        data->avatarImage = MessageDataProvider::defaultAvatarImage();
    data->setAvatarUrl(message->faceURL);
    if (data->identifier.empty())
        data->identifier = V2TIMManager::sharedInstance().getLoginUser();
    // The reference message for dates moves on only when a separator is really added, and the
    // separator goes in ahead of the row it belongs to.
    if (separator) {
        m_msgForDate = message;
        appendRowsAtEnd({ separator });
    }
    appendRowsAtEnd({ data });
    m_tableView->endUpdates();
    scrollToBottom(true);

    // Sending starts after the row is in the list and the table update is closed, because the
    // callbacks look the row up through changeMsg and redraw its cell.
    sendIMMessage(data, message);
    showIndicatorLater(data);
}

// Fills in the sender data and the push text, then hands the message to the IM SDK. Expects
// message to be the row's own innerMessage, as sendMessage arranges, since the callbacks write the
// outcome through that pointer without testing it for null.
void MessageListController::sendIMMessage(const std::shared_ptr<MessageCellData>& data,
    const std::shared_ptr<V2TIMMessage>& message)
{
    // Both pieces describe the sender as they are now, at every send and
    // re-send alike.
    const std::optional<uint32_t> role = m_selfGroupMemberFullInfo
        ? std::optional<uint32_t>(m_selfGroupMemberFullInfo->role)
        : std::nullopt;
    message->cloudCustomData
        = SenderBadgeData::cloudCustomData(m_conversation.groupID, role, HVGlobal::global().userInfo().get());
    const ImKitEntry& entry = ImKitEntry::sharedInstance();
    SenderBadgeData::PushSource source;
    source.groupID = m_conversation.groupID;
    source.conversationTitle = m_conversation.title;
    // The push shows the same text the message is displayed with; a message without such text is
    // pushed with an empty content.
    source.content = MessageDataProvider::shareInstance().getDisplayString(*message).value_or("");
    source.loginUserID = entry.userID();
    source.loginNickName = entry.nickName();
    source.loginFaceUrl = entry.faceUrl();
    const vendors::im::V2TIMOfflinePushInfo pushInfo = SenderBadgeData::offlinePushInfo(source);

    // The callbacks can come after the controller or the row is gone. They hold both weakly and
    // touch this only once alive locks, so a pending send keeps neither of them in memory.
    std::weak_ptr<bool> alive = m_alive;
    std::weak_ptr<MessageCellData> weakData = data;
    auto progress = [this, alive, weakData](uint32_t value) {
        auto sending = weakData.lock();
        if (alive.lock() && sending)
            applySendProgress(sending->msgID, sending.get(), value);
    };
    // The sent copy is written into the existing object instead of replacing the pointer, so other
    // holders of this message see the id and time as well.
    auto succ = [this, alive, weakData](const V2TIMMessage& sent) {
        auto sending = weakData.lock();
        if (!alive.lock() || !sending)
            return;
        // The service's copy carries the id, time and files it keeps.
        *sending->innerMessage = sent;
        // The id is set before the row is redrawn. If the same message then also arrives through
        // takeServiceCopyOfOwnRow, a matching id shows there is nothing left to update.
        sending->msgID = sent.msgID;
        changeMsg(sending, vendors::im::MsgStatus_Succ);
    };
    // A message still waiting for the link when its writer signs out fails
    // then: it stays failed in the writer's history, and nobody is told to
    // log in after choosing to leave.
    auto fail = [this, alive, weakData, writer = V2TIMManager::sharedInstance().getLoginUser()](
                    int code, const std::string& desc) {
        // The toast comes before the alive test, so a failure is still told when the chat has been
        // closed meanwhile. It depends only on the same user being logged in: sent as "a" and
        // failing after a switch to "b", it stays silent.
        if (V2TIMManager::sharedInstance().getLoginUser() == writer)
            vendors::im::ImKitToast::makeToastError(code, desc);
        auto sending = weakData.lock();
        if (!alive.lock() || !sending)
            return;
        // This status is what makes menuItemsFor offer Resend for the row; changeMsg only sets the
        // row's own status.
        sending->innerMessage->status = vendors::im::V2TIM_MSG_STATUS_SEND_FAIL;
        changeMsg(sending, vendors::im::MsgStatus_Fail);
    };
    V2TIMManager::sharedInstance().sendMessage(*message, m_conversation.userID, m_conversation.groupID, &pushInfo,
        progress, succ, fail);
}

// Stores the share sent on every row that stands for the message and redraws video and file cells.
// The loop does not stop at the first match, so a second row with the same id is updated too.
void MessageListController::applySendProgress(const std::string& msgID, const MessageCellData* sending,
    uint32_t progress)
{
    // The IM stand-in gives a message its id only when the service took it,
    // so while it uploads the row is found as itself.
    for (size_t index = 0; index < m_uiMsgs.size(); ++index) {
        const std::shared_ptr<MessageCellData>& row = m_uiMsgs[index];
        // An empty id must not count as a match: two rows still uploading both have "" as their
        // id, and each would otherwise show the other's progress.
        const bool same = row.get() == sending || (!msgID.empty() && row->msgID == msgID);
        if (!same)
            continue;
        // For an image only the value is stored; its cell is not filled again from here.
        if (auto* image = dynamic_cast<ImageMessageCellData*>(row.get())) {
            image->uploadProgress = progress;
            continue;
        }
        // Video and file rows show the share sent on their cell.
        if (auto* video = dynamic_cast<VideoMessageCellData*>(row.get()))
            video->uploadProgress = progress;
        else if (auto* file = dynamic_cast<FileMessageCellData*>(row.get()))
            file->uploadProgress = progress;
        else
            continue;
        // A row that has no message cell at the moment keeps the stored value, which is there when
        // a cell is next filled from it.
        if (auto cell = std::dynamic_pointer_cast<MessageCell>(m_tableView->cellForRowAtIndexPath({ 0, index })))
            cell->fillWithData(row);
    }
}

// Matches an incoming copy of the user's own message to the row it was sent from, by localKey,
// because that row may not have its id yet. True means a row already stands for the message, so
// adding another would show it twice. Messages from others, or without a key, give false.
bool MessageListController::takeServiceCopyOfOwnRow(const V2TIMMessage& message)
{
    if (!message.isSelf || message.localKey.empty())
        return false;
    for (const std::shared_ptr<MessageCellData>& row : m_uiMsgs) {
        // Rows without an IM message have no key to compare and are passed over.
        if (!row->innerMessage || row->innerMessage->localKey != message.localKey)
            continue;
        // With the id already known the row is up to date, and the answer is still true. Otherwise
        // this copy came first and completes the row just as the send's success callback would.
        if (row->msgID != message.msgID) {
            *row->innerMessage = message;
            row->msgID = message.msgID;
            changeMsg(row, vendors::im::MsgStatus_Succ);
        }
        return true;
    }
    return false;
}

// Moves a row from Sending to Sending_2 after a delay, but only if it is still Sending by then. A
// text delivered in 0.4 s has become Succ before the one second is over, so its indicator never
// appears.
void MessageListController::showIndicatorLater(const std::shared_ptr<MessageCellData>& data)
{
    std::weak_ptr<bool> alive = m_alive;
    std::weak_ptr<MessageCellData> weakData = data;
    auto show = [this, alive, weakData] {
        auto sending = weakData.lock();
        if (alive.lock() && sending && sending->status == vendors::im::MsgStatus_Sending)
            changeMsg(sending, vendors::im::MsgStatus_Sending_2);
    };
    // An image shows its indicator at once: its upload takes a while.
    if (dynamic_cast<ImageMessageCellData*>(data.get()))
        foundation::RunLoop::main().post(show);
    else
        foundation::RunLoop::main().postAfter(std::chrono::seconds(1), show);
}

// Every status change of a shown row passes through here. The status is stored first, so it holds
// even when the row cannot be redrawn.
void MessageListController::changeMsg(const std::shared_ptr<MessageCellData>& data, MsgStatus status)
{
    if (!data)
        return;
    data->status = status;
    const std::optional<size_t> index = indexOf(data.get());
    // The list can be ahead of the table while an update is open. With index 5 and a table that
    // still reports 5 rows, 0 to 4, asking for the cell would be out of range.
    if (!index || !m_tableView || *index >= m_tableView->numberOfRowsInSection(0)) {
        messageListLog(__func__, __LINE__, "缺少cell");
        return;
    }
    if (auto cell = std::dynamic_pointer_cast<MessageCell>(m_tableView->cellForRowAtIndexPath({ 0, *index })))
        cell->fillWithData(data);
}

// Asks before re-sending. The row is kept in m_reSendUIMsg until the alert is answered, and its
// status, no longer Init, makes sendMessage treat it as a re-send. Cancel changes nothing.
void MessageListController::onRetryMessage(MessageCell& cell)
{
    m_reSendUIMsg = cell.messageData();
    auto alert = ui::AlertController::alertControllerWithTitle(messageListKitText("ConfirmResendMessage"), "");
    std::weak_ptr<bool> alive = m_alive;
    alert->addAction({ messageListKitText("Re-send"), ui::AlertActionStyle::Default, [this, alive](const ui::AlertAction&) {
                          if (alive.lock())
                              sendMessage(m_reSendUIMsg);
                      } });
    alert->addAction({ messageListKitText("Cancel"), ui::AlertActionStyle::Cancel, nullptr });
    // The chat lives inside the panel without a navigation controller of
    // its own, so the panel navigator presents the confirmation.
    presentOnPanel(alert);
}

// Presents on the root controller of the panel window. Without a panel or a root controller the
// request is logged and dropped, not kept for later.
void MessageListController::presentOnPanel(const std::shared_ptr<ui::ViewController>& controller)
{
    auto panel = HVInterfaceHelper::hv_interfaceWindow();
    std::shared_ptr<ui::ViewController> navigator = panel ? panel->rootViewController() : nullptr;
    if (!navigator) {
        messageListLog(__func__, __LINE__, "no panel to present on");
        return;
    }
    navigator->presentViewController(controller, true);
}

// Builds the items in the order they are shown. Their actions take no row: they work on
// m_menuUIMsg, which onLongPressMessage sets before the menu appears.
std::vector<ui::MenuItem> MessageListController::menuItemsFor(const MessageCellData& data)
{
    std::weak_ptr<bool> alive = m_alive;
    // Each item keeps a member function pointer and the alive mark, so choosing an item after the
    // controller is gone does nothing.
    auto item = [this, alive](const char* key, void (MessageListController::*action)()) {
        return ui::MenuItem { messageListKitText(key), [this, alive, action] {
                                 if (alive.lock())
                                     (this->*action)();
                             } };
    };
    std::vector<ui::MenuItem> items;
    if (dynamic_cast<const TextMessageCellData*>(&data))
        items.push_back(item("Copy", &MessageListController::onCopyMsg));
    items.push_back(item("Delete", &MessageListController::onDelete));
    // Revoke needs a message of one's own that was sent successfully less than kRevokeAge seconds
    // ago; at exactly that age it is no longer offered. Resend needs a failed one, so the two
    // never appear together. A row without an IM message gets neither.
    const V2TIMMessage* message = data.innerMessage.get();
    // COMPAT: the age is judged on the device's clock, as the IM service
    // judges its own limit and reports a refusal.
    if (message && message->isSelf && messageListSendingNowSeconds() - message->timestamp < kRevokeAge
        && message->status == vendors::im::V2TIM_MSG_STATUS_SEND_SUCC)
        items.push_back(item("Revoke", &MessageListController::onRevoke));
    if (message && message->status == vendors::im::V2TIM_MSG_STATUS_SEND_FAIL)
        items.push_back(item("Resend", &MessageListController::onReSend));
    return items;
}

// Prepares the menu for the pressed row: the items are built, the delegate is asked whether it
// takes the menu, and the row is remembered for the actions. System rows have no menu.
void MessageListController::onLongPressMessage(MessageCell& cell)
{
    std::shared_ptr<MessageCellData> data = cell.messageData();
    if (!data || dynamic_cast<SystemMessageCellData*>(data.get()))
        return;
    std::vector<ui::MenuItem> items = menuItemsFor(*data);
    // The view layer's menu shows without a first responder, so a delegate
    // that does not take the menu needs nothing more.
    std::optional<bool> taken;
    if (auto listener = delegate())
        taken = listener->messageControllerWillShowMenuInCell(*this, cell);
    auto& center = foundation::NotificationCenter::defaultCenter();
    // An id of 0 means no observer is waiting. A second long press before the menu hides therefore
    // adds no second one, which would tell the delegate twice.
    if (taken.value_or(false) && m_menuHideObserver.id == 0) {
        std::weak_ptr<bool> alive = m_alive;
        m_menuHideObserver = center.addObserver(ui::MenuController::kDidHideMenuNotification,
            [this, alive](const foundation::Notification&) {
                if (!alive.lock())
                    return;
                // The observer serves one hiding only. Clearing the id before the delegate is told
                // lets the next long press register again.
                foundation::NotificationCenter::defaultCenter().removeObserver(m_menuHideObserver);
                m_menuHideObserver = {};
                if (auto listener = delegate())
                    listener->didHideMenuInMessageController(*this);
            });
    }
    ui::MenuController& menu = ui::MenuController::shared();
    menu.setMenuItems(std::move(items));
    menu.setTargetRect(cell.container().bounds(), cell.container().shared_from_this());
    // Set before the delayed display below, so whichever item is chosen finds the row the menu was
    // opened on.
    m_menuUIMsg = data;
    foundation::RunLoop::main().postAfter(std::chrono::milliseconds(200), [] {
        ui::MenuController::shared().setMenuVisible(true, true);
    });
}

void MessageListController::onCopyMsg()
{
    auto* text = dynamic_cast<TextMessageCellData*>(m_menuUIMsg.get());
    if (!text)
        return;
    if (foundation::Pasteboard* pasteboard = foundation::Pasteboard::general())
        pasteboard->setString(text->content);
    // The transcript gets the text whether or not there is a pasteboard to write to.
    foundation::Transcript::shared().record("pasteboard", { { "text", text->content } });
}

void MessageListController::onDelete()
{
    // A message still sending is deleted as well: the IM SDK stops its send
    // when it has not left the device yet, and refuses otherwise, the row
    // then staying as its message goes out.
    // The row of this menu, captured now: a later long press changes
    // menuUIMsg before the reply comes, and must not redirect the delete.
    std::shared_ptr<MessageCellData> row = m_menuUIMsg;
    // A row without an IM message has nothing to delete through the SDK and stays as it is.
    if (!row || !row->innerMessage)
        return;
    // The row leaves the chat only after the SDK has confirmed the delete. The callback holds the
    // row itself, and removeRow looks up its position at that time.
    std::weak_ptr<bool> alive = m_alive;
    V2TIMManager::sharedInstance().deleteMessages({ *row->innerMessage },
        [this, alive, row] {
            if (alive.lock())
                removeRow(row);
        },
        [](int code, const std::string& desc) { messageListDeleteFailed("onDelete", __LINE__, code, desc); });
}

// Revokes the row the menu was opened on, captured now because a later long press changes
// m_menuUIMsg. The row changes only on success; a refusal is logged.
void MessageListController::onRevoke()
{
    std::shared_ptr<MessageCellData> row = m_menuUIMsg;
    if (!row || !row->innerMessage)
        return;
    std::weak_ptr<bool> alive = m_alive;
    V2TIMManager::sharedInstance().revokeMessage(*row->innerMessage,
        [this, alive, row] {
            // The reply is carried over to the main run loop, and alive is tested there, since the
            // controller may go away between the reply and that turn.
            foundation::RunLoop::main().post([this, alive, row] {
                if (alive.lock())
                    revokeMsg(row);
            });
        },
        [](int, const std::string&) { messageListLog("onRevoke", __LINE__, "revoke msg failed"); });
}

// Choosing the menu item sends at once, without the confirmation onRetryMessage asks for. A null
// row is turned away by sendMessage.
void MessageListController::onReSend()
{
    sendMessage(m_menuUIMsg);
}

void MessageListController::onMulitSelect()
{
    if (!m_menuUIMsg)
        return;
    // Turning the mode on reloads the whole table before this row is marked, so the row is
    // reloaded once more below to show its check.
    enableMultiSelectedMode(true);
    m_menuUIMsg->selected = true;
    if (const std::optional<size_t> index = indexOf(m_menuUIMsg.get())) {
        m_tableView->beginUpdates();
        m_tableView->reloadRowsAtIndexPaths({ { 0, *index } }, ui::TableViewRowAnimation::None);
        m_tableView->endUpdates();
    }
    // The number tells the delegate which menu action was chosen: 0 here for multi-select, 1 in
    // onRelay.
    if (auto listener = delegate())
        listener->messageControllerOnSelectMessageMenu(*this, 0, m_menuUIMsg);
}

void MessageListController::onRelay()
{
    if (auto listener = delegate())
        listener->messageControllerOnSelectMessageMenu(*this, 1, m_menuUIMsg);
}

// Switches the check boxes, which also turns taps in onSelectMessage into marking. Leaving the
// mode clears every mark, so multiSelectedResult has to be read before it is switched off.
void MessageListController::enableMultiSelectedMode(bool enable)
{
    m_showCheckBox = enable;
    if (!enable) {
        for (const auto& row : m_uiMsgs)
            row->selected = false;
    }
    if (m_tableView)
        m_tableView->reloadData();
}

// Returns the marked rows in chat order, or nothing outside multi-select. option is a set of bits:
// with a text, a voice and an image row marked, kMultiSelectRelayable gives the text and the
// image, and 0 gives all three.
std::vector<std::shared_ptr<MessageCellData>> MessageListController::multiSelectedResult(uint32_t option) const
{
    std::vector<std::shared_ptr<MessageCellData>> result;
    if (!m_showCheckBox)
        return result;
    for (const auto& row : m_uiMsgs) {
        if (!row->selected)
            continue;
        if ((option & kMultiSelectRelayable) && !supportRelay(*row))
            continue;
        result.push_back(row);
    }
    return result;
}

// Deletes several rows with one request. Null rows, rows without an IM message and rows no longer
// in the list are left out first; if none remain, no request is made. On failure all rows stay.
void MessageListController::deleteMessages(const std::vector<std::shared_ptr<MessageCellData>>& rows)
{
    std::vector<std::shared_ptr<MessageCellData>> kept;
    std::vector<V2TIMMessage> messages;
    for (const auto& row : rows) {
        if (row && row->innerMessage && indexOf(row.get())) {
            kept.push_back(row);
            messages.push_back(*row->innerMessage);
        }
    }
    if (messages.empty())
        return;
    std::weak_ptr<bool> alive = m_alive;
    V2TIMManager::sharedInstance().deleteMessages(messages,
        [this, alive, kept] {
            if (!alive.lock())
                return;
            // Positions shift with each removal, so removeRow searches anew every time: of rows 2
            // and 4, the second stands at 3 once the first is gone.
            for (const auto& row : kept)
                removeRow(row);
        },
        [](int code, const std::string& desc) { messageListDeleteFailed("deleteMessages", __LINE__, code, desc); });
}

// Takes the row out of the list and the table in one update, which keeps their counts equal. A row
// already removed in the meantime is ignored.
void MessageListController::removeRow(const std::shared_ptr<MessageCellData>& row)
{
    const std::optional<size_t> index = indexOf(row.get());
    if (!index)
        return;
    m_tableView->beginUpdates();
    eraseRow(*index);
    m_tableView->deleteRowsAtIndexPaths({ { 0, *index } }, ui::TableViewRowAnimation::Fade);
    m_tableView->endUpdates();
}

bool MessageListController::supportCheckBox(const MessageCellData& data)
{
    return !dynamic_cast<const SystemMessageCellData*>(&data);
}

bool MessageListController::supportRelay(const MessageCellData& data)
{
    return !dynamic_cast<const VoiceMessageCellData*>(&data);
}

void MessageListController::onSelectMessage(MessageCell& cell)
{
    std::shared_ptr<MessageCellData> data = cell.messageData();
    if (!data)
        return;
    // In multi-select a tap only flips the mark: nothing is played or opened, and the delegate is
    // not told.
    if (m_showCheckBox) {
        data->selected = !data->selected;
        m_tableView->reloadData();
        return;
    }
    if (dynamic_cast<VoiceMessageCellData*>(data.get()))
        playVoiceMessage(cell);
    else if (dynamic_cast<ImageMessageCellData*>(data.get()))
        showImageMessage(cell);
    // Video, file and merged-message viewers would be pushed on a navigation
    // controller, which the chat inside the panel does not have.
    if (auto listener = delegate())
        listener->messageControllerOnSelectMessageContent(*this, cell);
}

// Gives the row whose recording is playing now, or null. The player is asked first because
// m_playingVoice can still name the last row after its recording has run out.
std::shared_ptr<MessageCellData> MessageListController::playingVoice() const
{
    if (!m_voicePlayer || !m_voicePlayer->isPlaying())
        return nullptr;
    return m_playingVoice.lock();
}

// Clears the player and the row together, so playingVoice never pairs one with a stale other. It
// may be called with nothing playing.
void MessageListController::stopVoice()
{
    if (m_voicePlayer)
        m_voicePlayer->stop();
    m_voicePlayer.reset();
    m_playingVoice.reset();
}

// Plays from the row's own file if it exists, otherwise downloads it first. Whatever was playing
// is stopped before either, so tapping the row being played starts it again from the beginning.
void MessageListController::playVoiceMessage(MessageCell& cell)
{
    auto voice = std::dynamic_pointer_cast<VoiceMessageCellData>(cell.messageData());
    stopVoice();
    if (!voice)
        return;
    // Stops again because another recording may have started while this one was downloading. It
    // uses this, so a delayed caller has to test alive first. If playback does not start, the
    // state is cleared.
    auto play = [this](const std::shared_ptr<VoiceMessageCellData>& data, const std::string& path) {
        stopVoice();
        m_voicePlayer = std::make_unique<media::AudioPlayer>(path);
        m_playingVoice = data;
        if (!m_voicePlayer->play())
            stopVoice();
    };
    std::error_code error;
    if (!voice->path.empty() && std::filesystem::is_regular_file(voice->path, error)) {
        play(voice, voice->path);
        return;
    }
    // A received recording is fetched once into the IM voice folder, under
    // its id when that is a safe file name.
    const vendors::im::V2TIMMessage* message = voice->innerMessage.get();
    // The uuid becomes part of the path below, so it is checked before the path is put together.
    if (!message || !message->soundElem || !hvIsSafeBaseName(voice->uuid))
        return;
    const std::string folder = foundation::homeDirectory() + "/Documents/com_tencent_imsdk_data/voice/";
    std::filesystem::create_directories(folder, error);
    const std::string path = folder + voice->uuid + ".m4a";
    std::weak_ptr<bool> alive = m_alive;
    std::weak_ptr<VoiceMessageCellData> weakVoice = voice;
    message->soundElem->downloadSound(path, nullptr,
        [alive, weakVoice, path, play] {
            auto data = weakVoice.lock();
            if (!alive.lock() || !data)
                return;
            // Keeping the path lets the next tap find the file and play it without a download.
            data->path = path;
            play(data, path);
        },
        [](int code, const std::string& desc) { vendors::im::ImKitToast::makeToastError(code, desc); });
}

void MessageListController::showImageMessage(MessageCell& cell)
{
    auto data = std::dynamic_pointer_cast<ImageMessageCellData>(cell.messageData());
    if (!data || !data->innerMessage)
        return;
    // The viewer opens on the picture the row shows while the original comes.
    presentOnPanel(std::make_shared<vendors::im::ImageViewController>(*data->innerMessage, data->thumbImage));
}

// This tap and the two below have no effect of their own; without a delegate nothing happens.
void MessageListController::onSelectMessageAvatar(MessageCell& cell)
{
    if (auto listener = delegate())
        listener->messageControllerOnSelectMessageAvatar(*this, cell);
}

void MessageListController::onLongPressMessageAvatar(MessageCell& cell)
{
    if (auto listener = delegate())
        listener->messageControllerOnLongPressMessageAvatar(*this, cell);
}

void MessageListController::onClickLevelLabel(MessageCell& cell)
{
    if (auto listener = delegate())
        listener->messageControllerOnClickLevelLabel(*this, cell);
}
