#pragma once

#include "platform/im_chat/MessageCell.h"

#include "vendors/im/V2TIMGroupTypes.h"
#include "vendors/im/V2TIMTypes.h"
#include "vendors/im/kit/ConversationCellData.h"
#include "vendors/im/kit/MessageCellData.h"

#include "os/foundation/NotificationCenter.h"
#include "os/ui/TableView.h"
#include "os/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class ActivityIndicator;
struct MenuItem;
} // namespace ui
namespace media {
class AudioPlayer;
}

class MessageListController;
class SenderBadgeCheck;

// What the message list reports to the chat screen. Every call is optional:
// the defaults answer "no answer" (nullopt or null) and do nothing, and the
// list then goes its own way. Main thread.
class MessageListControllerDelegate {
public:
    virtual ~MessageListControllerDelegate() = default;
    // A tap anywhere on the list.
    virtual void didTapInMessageController(MessageListController&) {}
    // The message menu hid after the delegate had taken it.
    virtual void didHideMenuInMessageController(MessageListController&) {}
    // Before the menu shows: true when the delegate looks after the responder
    // chain while it shows; otherwise the list becomes first responder.
    virtual std::optional<bool> messageControllerWillShowMenuInCell(MessageListController&, MessageCell&)
    {
        return std::nullopt;
    }
    // The row of an IM message, for kinds the delegate draws itself.
    virtual std::shared_ptr<vendors::im::MessageCellData> messageControllerOnNewMessage(MessageListController&,
        const std::shared_ptr<vendors::im::V2TIMMessage>&)
    {
        return nullptr;
    }
    // The cell of a row, for kinds the delegate draws itself.
    virtual std::shared_ptr<MessageCell> messageControllerOnShowMessageData(MessageListController&,
        const std::shared_ptr<vendors::im::MessageCellData>&)
    {
        return nullptr;
    }
    virtual void messageControllerOnSelectMessageAvatar(MessageListController&, MessageCell&) {}
    virtual void messageControllerOnLongPressMessageAvatar(MessageListController&, MessageCell&) {}
    virtual void messageControllerOnSelectMessageContent(MessageListController&, MessageCell&) {}
    // menuType 0 multi-select, 1 forward.
    virtual void messageControllerOnSelectMessageMenu(MessageListController&, int32_t menuType,
        const std::shared_ptr<vendors::im::MessageCellData>&)
    {
        (void)menuType;
    }
    virtual void messageControllerOnClickLevelLabel(MessageListController&, MessageCell&) {}
    // true: the list reached its end; false: a new message arrived while the
    // list was far from its end.
    virtual void messageControllerHiddenToBottomButton(MessageListController&, bool hidden) { (void)hidden; }
};

// The scrolling list of one conversation's messages in the chat screen: the
// history in pages of 20 (loaded as the list is scrolled to its top), new,
// revoked and modified messages as the IM entry's notifications bring them,
// time separators at gaps of more than five minutes, read receipts, and the
// read reports that mark the conversation read while the chat is on screen
// and the app active (throttled to one a second for new messages). It sends
// the player's messages with the sender badge data and the push extension,
// follows their status, and offers the message menu (copy, delete, revoke,
// re-send), multi-select and the taps on messages.
//
// The chat screen makes it, sets its frame, makes itself the delegate, adds
// it as a child controller and then calls setConversation. It is the
// delegate of its cells. The view is a table with one section, one row per
// entry of uiMsgs. Main thread.
class MessageListController : public ui::ViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public MessageCellDelegate {
public:
    // Messages asked for per history page.
    static constexpr int kPageSize = 20;
    // Height of the history indicator above the rows, and the offset from
    // the top within which the next page is asked for.
    static constexpr double kHeaderHeight = 40;
    // Gap in seconds past which a message gets a time separator.
    static constexpr int64_t kSeparatorGap = 300;
    // Age in seconds below which the player may revoke a message.
    static constexpr int64_t kRevokeAge = 120;
    // The group type whose messages keep counting as unread.
    static constexpr const char* kGroupTypeMeeting = "Meeting";
    // The kit's reuse identifiers of its message kinds.
    static constexpr const char* kTextCellId = "TextMessageCell";
    static constexpr const char* kVoiceCellId = "VoiceMessageCell";
    static constexpr const char* kImageCellId = "ImageMessageCell";
    static constexpr const char* kSystemCellId = "SystemMessageCell";
    static constexpr const char* kFaceCellId = "FaceMessageCell";
    static constexpr const char* kVideoCellId = "VideoMessageCell";
    static constexpr const char* kFileCellId = "FileMessageCell";
    static constexpr const char* kJoinGroupCellId = "JoinGroupMessageCell";
    static constexpr const char* kMergeCellId = "MergeMessageCell";
    // A row no kind and no delegate draws: an empty row of height 0.
    static constexpr const char* kEmptyCellId = "MessageListEmptyCell";

    MessageListController();
    ~MessageListController() override;

    void setDelegate(std::weak_ptr<MessageListControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // Keeps the conversation, asks for the player's member record (group
    // chats) and loads the first history page.
    void setConversation(const vendors::im::ConversationCellData& conversation);
    const vendors::im::ConversationCellData& conversationData() const { return m_conversation; }

    // Asks for the next (older) history page unless one is on its way or
    // the history has no more.
    void loadMessage();
    // Reads the history from its newest end back to the newest message the
    // list held when the IM link was lost (the newest it holds now when the
    // link was not seen lost; the history's start for an empty chat whose
    // history was all listed) and adds what the list lacks, in order and
    // once: messages heard live meanwhile are not added again. The list
    // runs it itself when the IM entry reports the link connected after it
    // reported it connecting or failed; a list whose first page failed or
    // never came loads that page instead. One catch-up runs at a time; a
    // call during one starts another when it ends.
    void loadMissedMessages();
    // Scrolls the last row to the bottom edge; nothing without rows.
    void scrollToBottom(bool animated);
    // Room above the first row, for what the chat screen lays over the top
    // of the list: the rows of a list at rest at its top move down to stay
    // just below it; a list scrolled elsewhere keeps its place. Valid once
    // the view is loaded.
    void setTopInset(double inset);
    // Marks the conversation read when the chat is on screen and the app
    // active; while the list lacks history (its first page, or what came
    // while the IM link was away) the report waits until the rows are in.
    void readedReport();
    // At most one report a second for the whole process: the first call
    // schedules one a second later; calls until then add nothing.
    void limitReadReport();
    // Replaces the row by its revoke tip in place.
    void revokeMsg(const std::shared_ptr<vendors::im::MessageCellData>& data);

    // Sends the row's message (a new row, or a re-send that moves the row to
    // the end), with the badge data and push information built now.
    void sendMessage(const std::shared_ptr<vendors::im::MessageCellData>& data);
    // Sets the status and refills the row's cell when it shows.
    void changeMsg(const std::shared_ptr<vendors::im::MessageCellData>& data, vendors::im::MsgStatus status);
    // Makes the row's IM message from its kind; null for kinds the IM SDK
    // makes no message of.
    std::shared_ptr<vendors::im::V2TIMMessage> transIMMsgFromUIMsg(
        const std::shared_ptr<vendors::im::MessageCellData>& data) const;

    // Multi-select: on shows the check boxes; off clears every selection.
    void enableMultiSelectedMode(bool enable);
    // Bits of multiSelectedResult's option: only rows that can be forwarded.
    static constexpr uint32_t kMultiSelectRelayable = 1u << 0;
    std::vector<std::shared_ptr<vendors::im::MessageCellData>> multiSelectedResult(uint32_t option) const;
    // Deletes the listed rows that have an IM message, from the history and
    // the list.
    void deleteMessages(const std::vector<std::shared_ptr<vendors::im::MessageCellData>>& rows);
    static bool supportCheckBox(const vendors::im::MessageCellData& data);
    static bool supportRelay(const vendors::im::MessageCellData& data);

    // The message menu's actions, on menuUIMsg.
    void onCopyMsg();
    void onDelete();
    void onRevoke();
    void onReSend();
    void onMulitSelect();
    void onRelay();

    // The cells' reports.
    void onSelectMessage(MessageCell& cell) override;
    void onLongPressMessage(MessageCell& cell) override;
    void onRetryMessage(MessageCell& cell) override;
    void onSelectMessageAvatar(MessageCell& cell) override;
    void onLongPressMessageAvatar(MessageCell& cell) override;
    void onClickLevelLabel(MessageCell& cell) override;

    // Table data source and delegate.
    size_t numberOfRowsInSection(ui::TableView& tableView, size_t section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
        const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // State, for the chat screen and tests.
    const std::vector<std::shared_ptr<vendors::im::MessageCellData>>& uiMsgs() const { return m_uiMsgs; }
    const std::vector<double>& heightCache() const { return m_heightCache; }
    ui::TableView* tableView() const { return m_tableView.get(); }
    ui::ActivityIndicator* indicatorView() const { return m_indicatorView.get(); }
    const std::shared_ptr<SenderBadgeCheck>& badgeCheck() const { return m_badgeCheck; }
    const std::optional<vendors::im::V2TIMGroupMemberFullInfo>& selfGroupMemberFullInfo() const
    {
        return m_selfGroupMemberFullInfo;
    }
    bool isLoadingMsg() const { return m_isLoadingMsg; }
    bool noMoreMsg() const { return m_noMoreMsg; }
    bool isInVC() const { return m_isInVC; }
    bool isActive() const { return m_isActive; }
    bool showCheckBox() const { return m_showCheckBox; }
    const std::shared_ptr<vendors::im::MessageCellData>& menuUIMsg() const { return m_menuUIMsg; }
    const std::shared_ptr<vendors::im::MessageCellData>& reSendUIMsg() const { return m_reSendUIMsg; }
    // The voice row playing now; null when none plays.
    std::shared_ptr<vendors::im::MessageCellData> playingVoice() const;

    // Clears the process-wide read-report throttle. Tests only.
    static void resetReadReportThrottleForTesting();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    using CellDataList = std::vector<std::shared_ptr<vendors::im::MessageCellData>>;

    void observeNotifications();
    void setUpTable();
    void updateSelfGroupMemberFullInfo();
    void handleHistoryPage(const std::vector<vendors::im::V2TIMMessage>& page);
    void keepVisibleRowsAfterInsert(size_t inserted, bool headerVanished);
    // One page of the catch-up; `missed` holds what it found so far, newest
    // first.
    void loadMissedPage(std::shared_ptr<vendors::im::V2TIMMessage> before,
        std::vector<std::shared_ptr<vendors::im::V2TIMMessage>> missed);
    void onConnectionState(int32_t state);
    void insertMissedMessages(const std::vector<std::shared_ptr<vendors::im::V2TIMMessage>>& missed);
    // Where rows of a message sent at that place in the conversation go:
    // after every row of an older message.
    size_t insertionIndexFor(const vendors::im::V2TIMMessage& message) const;
    // The newest message the list holds that the service knows; null when
    // none.
    std::shared_ptr<vendors::im::V2TIMMessage> newestListedMessage() const;
    // IM messages (newest first) as rows (oldest first); messages of other
    // conversations give none.
    CellDataList transUIMsgFromIMMsg(const std::vector<std::shared_ptr<vendors::im::V2TIMMessage>>& messages);
    bool belongsToConversation(const vendors::im::V2TIMMessage& message) const;
    void fillCommonFields(vendors::im::MessageCellData& data,
        const std::shared_ptr<vendors::im::V2TIMMessage>& message) const;
    // A time separator for the time when it lies more than five minutes from
    // msgForDate's; null otherwise. The caller replaces msgForDate when it
    // adds the separator.
    std::shared_ptr<vendors::im::MessageCellData> transSystemMsgFromDate(int64_t time) const;

    void onNewMessage(const vendors::im::V2TIMMessage& message);
    void onRevokeNotice(const std::string& msgID);
    void onModified(const vendors::im::V2TIMMessage& message);
    void onStatusChanged(const std::string& msgID);
    void onReceipts(const std::vector<vendors::im::V2TIMMessageReceipt>& receipts);
    void onChatViewShow(bool show);
    void didScroll();
    void didEndDecelerating();

    std::optional<size_t> indexOf(const vendors::im::MessageCellData* data) const;
    std::optional<size_t> indexOfMessageID(const std::string& msgID) const;
    // Takes the row out of uiMsgs and heightCache; the table row is the
    // caller's.
    void eraseRow(size_t index);
    // Takes a row that is still listed out in one table update (fade).
    void removeRow(const std::shared_ptr<vendors::im::MessageCellData>& row);
    void appendRowsAtEnd(const CellDataList& rows);
    static std::string reuseIdentifierOf(const vendors::im::MessageCellData& data);
    double mainScreenWidth() const;

    // Sending (MessageListSending.cpp).
    void sendIMMessage(const std::shared_ptr<vendors::im::MessageCellData>& data,
        const std::shared_ptr<vendors::im::V2TIMMessage>& message);
    void applySendProgress(const std::string& msgID, const vendors::im::MessageCellData* sending, uint32_t progress);
    // The service's copy of one of the player's messages whose row is
    // listed (its send failed or is still on its way, as when the reply was
    // lost): the row becomes that copy, sent. False when no row is it.
    bool takeServiceCopyOfOwnRow(const vendors::im::V2TIMMessage& message);
    void showIndicatorLater(const std::shared_ptr<vendors::im::MessageCellData>& data);
    std::vector<ui::MenuItem> menuItemsFor(const vendors::im::MessageCellData& data);
    void presentOnPanel(const std::shared_ptr<ui::ViewController>& controller);
    void playVoiceMessage(MessageCell& cell);
    void showImageMessage(MessageCell& cell);
    void stopVoice();
    std::shared_ptr<MessageCellDelegate> cellDelegate();
    std::shared_ptr<MessageListControllerDelegate> delegate() const { return m_delegate.lock(); }

    vendors::im::ConversationCellData m_conversation;
    std::weak_ptr<MessageListControllerDelegate> m_delegate;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::ActivityIndicator> m_indicatorView;
    std::shared_ptr<SenderBadgeCheck> m_badgeCheck;
    CellDataList m_uiMsgs;
    std::vector<double> m_heightCache;
    std::shared_ptr<vendors::im::V2TIMMessage> m_msgForDate;
    std::shared_ptr<vendors::im::V2TIMMessage> m_msgForGet;
    std::shared_ptr<vendors::im::MessageCellData> m_menuUIMsg;
    std::shared_ptr<vendors::im::MessageCellData> m_reSendUIMsg;
    std::optional<vendors::im::V2TIMGroupMemberFullInfo> m_selfGroupMemberFullInfo;
    std::unique_ptr<media::AudioPlayer> m_voicePlayer;
    std::weak_ptr<vendors::im::MessageCellData> m_playingVoice;
    std::vector<foundation::ObserverToken> m_observers;
    foundation::ObserverToken m_menuHideObserver;
    bool m_firstLoad = true;
    bool m_noMoreMsg = false;
    bool m_isScrollBottom = false;
    bool m_isLoadingMsg = false;
    // The last history request failed: the indicator stays still until the
    // next one.
    bool m_historyFailed = false;
    // A read report came while the list lacked history; it goes once the
    // rows are in.
    bool m_readReportWithheld = false;
    bool m_isLoadingMissed = false;
    bool m_missedAgain = false;
    // Set from the loss of the IM link until the catch-up after its return
    // has read the history back to it; null while nothing is missing.
    bool m_linkLost = false;
    std::shared_ptr<vendors::im::V2TIMMessage> m_newestBeforeLoss;
    bool m_isInVC = false;
    bool m_isActive = false;
    bool m_showCheckBox = false;
    // Lets late IM completions know whether the list still exists.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
