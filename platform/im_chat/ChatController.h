#pragma once

#include "platform/im_chat/MessageListController.h"

#include "vendors/im/kit/ConversationCellData.h"
#include "vendors/im/kit/ImKitListenerRegistry.h"
#include "vendors/im/kit/InputController.h"
#include "vendors/im/kit/InputMoreView.h"
#include "vendors/im/kit/SelectGroupMemberViewController.h"

#include "os/ui/DocumentPickerViewController.h"
#include "os/ui/ImageOrientation.h"
#include "os/ui/ImagePickerController.h"
#include "os/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
struct Notification;
}
namespace ui {
class Button;
class Label;
}
namespace vendors::im {
class GroupPendencyViewModel;
}

class ChatController;
class MessageCell;

// What a chat screen tells the objects registered in the kit's listener
// registry (ChatController::listenerRegistry). Every call is optional: the
// defaults answer nothing and do nothing. Main thread.
class ChatControllerListener {
public:
    virtual ~ChatControllerListener() = default;
    // A message the player just sent from the input area.
    virtual void chatControllerDidSendMessage(ChatController&, const std::shared_ptr<vendors::im::MessageCellData>&) {}
    // The row of an IM message, for kinds the listener draws itself.
    virtual std::shared_ptr<vendors::im::MessageCellData> chatControllerOnNewMessage(ChatController&,
        const std::shared_ptr<vendors::im::V2TIMMessage>&)
    {
        return nullptr;
    }
    // A cell filled with the row, for kinds the listener draws itself.
    virtual std::shared_ptr<MessageCell> chatControllerOnShowMessageData(ChatController&,
        const std::shared_ptr<vendors::im::MessageCellData>&)
    {
        return nullptr;
    }
    // More-panel items of the listener's own, and the bucket they go into:
    // `priority` comes in as 2 and may be set to 0 (first) to 3 (last).
    // Nothing (the default) adds none; an item without a key is no item, and
    // makes the whole answer void.
    virtual std::optional<std::vector<vendors::im::InputMoreCellData>> chatControllerOnRegisterMoreCell(
        ChatController&, int64_t& priority)
    {
        (void)priority;
        return std::nullopt;
    }
    // A more-panel item was tapped; setting the cell's
    // disableDefaultSelectAction keeps the item's own action from running.
    virtual void chatControllerOnSelectMoreCell(ChatController&, vendors::im::InputMoreCell&) {}
    // Avatar taps and long presses go to the first listener that takes them:
    // true takes it, and the screen's own action (profile look-up, mention)
    // does not run. The defaults take nothing.
    virtual bool chatControllerOnSelectMessageAvatar(ChatController&, MessageCell&) { return false; }
    virtual bool chatControllerOnLongPressMessageAvatar(ChatController&, MessageCell&) { return false; }
    virtual void chatControllerOnSelectMessageContent(ChatController&, MessageCell&) {}
    // A one-line text for the message; nothing of this system asks for it.
    virtual std::optional<std::string> chatControllerOnGetMessageAbstact(ChatController&,
        const vendors::im::V2TIMMessage&)
    {
        return std::nullopt;
    }
    virtual void chatControllerOnClickLevelLabel(ChatController&, MessageCell&) {}
};

// The chat screen of one IM conversation inside the SDK panel: the message
// list over the kit's input area, with the new-message pill, the members the
// text mentions, the conversation's draft and the fan-out of the list's
// events to the registered ChatControllerListeners.
//
// The host makes it, hands it the conversation (setConversationData) and,
// if it likes, a shorter more panel (setMoreMenus), makes it a child of the
// panel navigator and puts its view into its page; loading the view builds
// the screen. Before taking it off the navigator the host calls
// willMoveToParentViewController(nullptr), which saves the draft. Main
// thread.
class ChatController : public ui::ViewController,
                       public MessageListControllerDelegate,
                       public ui::ImagePickerControllerDelegate,
                       public ui::DocumentPickerDelegate,
                       private vendors::im::InputControllerDelegate {
public:
    // The input bar's height with one line, and the gap kept under the
    // input area.
    static constexpr double kInputBarHeight = 49;
    static constexpr double kBottomGap = 6;
    // The pill: its size, its distance from the input area, and its distance
    // from the panel's right edge in a landscape and a portrait game (where it
    // also stands 50 points higher).
    static constexpr double kPillWidth = 60;
    static constexpr double kPillHeight = 32;
    static constexpr double kPillAboveInput = 33;
    static constexpr double kPillRightLandscape = 130;
    static constexpr double kPillRightPortrait = 100;
    static constexpr double kPillPortraitLift = 50;
    static constexpr double kInputAnimationSeconds = 0.3;
    // The bucket a listener's more-panel items go into unless it says
    // otherwise, and the last bucket there is.
    static constexpr int64_t kDefaultMorePriority = 2;
    static constexpr int64_t kLastMorePriority = 3;

    ChatController();
    ~ChatController() override;

    // The process-wide set of chat listeners (held weakly).
    using ListenerRegistry = vendors::im::ImKitListenerRegistry<ChatControllerListener>;
    static ListenerRegistry& listenerRegistry();

    // Keeps the row, builds the more panel's items (the kit's four, then the
    // listeners' by bucket), the join-request view model of a group and an
    // empty mention list. Call before the view is loaded.
    void setConversationData(const vendors::im::ConversationCellData& conversationData);
    const vendors::im::ConversationCellData& conversationData() const { return m_conversationData; }

    // The more panel's items; a new list shows at once.
    const std::vector<vendors::im::InputMoreCellData>& moreMenus() const { return m_moreMenus; }
    void setMoreMenus(std::vector<vendors::im::InputMoreCellData> moreMenus);

    // Valid once the view is loaded.
    const std::shared_ptr<vendors::im::InputController>& inputController() const { return m_inputController; }
    const std::shared_ptr<MessageListController>& messageController() const { return m_messageController; }
    // Group conversations only; null for a one-to-one conversation.
    const std::shared_ptr<vendors::im::GroupPendencyViewModel>& pendencyViewModel() const { return m_pendencyViewModel; }

    // Group state, for group conversations only (see
    // ChatControllerGroupState.cpp). getPendencyList reloads the count of
    // unhandled join requests; openPendency lays the group's join-request
    // list over the page that holds the chat view; resetApiNotification
    // reads a group REST custom data notification as the all-mute tip and
    // shows or hides the input bar's cover.
    void getPendencyList();
    void openPendency();
    void resetApiNotification(const foundation::Notification& notification);
    // Asks the IM SDK for the group's information and shows the all-mute
    // cover when the group is all-muted; the panel's chat page calls it when
    // it opens the group.
    void checkGroupAllMute();
    // The join-request tip (alpha 0 while there is none) and its label.
    // Valid once the view of a group conversation is loaded.
    const std::shared_ptr<ui::View>& tipsView() const { return m_tipsView; }
    const std::shared_ptr<ui::Label>& tipsLabel() const { return m_tipsLabel; }
    // The tip's height and its fade-in.
    static constexpr double kTipsHeight = 32;
    static constexpr double kTipsFadeSeconds = 0.33;

    // The host's bar covers the chat view from its top down to `bottom`:
    // while the list rests at its top, its first row stands below the bar
    // and, in a group chat, below the join-request tip's place as well
    // (kept whether the tip shows or not, so that rows do not jump when it
    // comes), so that the tip lies over no message. Call once the view is
    // loaded and again when the bar moves.
    void setTopBarBottom(double bottom);

    // Hands the row to the list to be sent; no listener hears of it.
    void sendMessage(const std::shared_ptr<vendors::im::MessageCellData>& data);
    // Stores the input text, trimmed, as the conversation's draft.
    void saveDraft();
    // Scrolls the list to its end, animated.
    void scrollToBottom();

    // State, for the host and tests.
    bool responseKeyboard() const { return m_responseKeyboard; }
    const std::vector<vendors::im::ImKitUserModel>& atUserList() const { return m_atUserList; }
    const std::shared_ptr<ui::Button>& toBottomButton() const { return m_toBottomButton; }

    // Leaving the parent (null) saves the draft.
    void willMoveToParentViewController(ui::ViewController* parent) override;

    // MessageListControllerDelegate.
    void didTapInMessageController(MessageListController&) override;
    void didHideMenuInMessageController(MessageListController&) override;
    std::optional<bool> messageControllerWillShowMenuInCell(MessageListController&, MessageCell& cell) override;
    std::shared_ptr<vendors::im::MessageCellData> messageControllerOnNewMessage(MessageListController&,
        const std::shared_ptr<vendors::im::V2TIMMessage>& message) override;
    std::shared_ptr<MessageCell> messageControllerOnShowMessageData(MessageListController&,
        const std::shared_ptr<vendors::im::MessageCellData>& data) override;
    void messageControllerOnSelectMessageAvatar(MessageListController&, MessageCell& cell) override;
    void messageControllerOnLongPressMessageAvatar(MessageListController&, MessageCell& cell) override;
    void messageControllerOnSelectMessageContent(MessageListController&, MessageCell& cell) override;
    void messageControllerOnClickLevelLabel(MessageListController&, MessageCell& cell) override;
    void messageControllerHiddenToBottomButton(MessageListController&, bool hidden) override;

    // Media sending from the more panel (ChatMediaSending.cpp). The pickers
    // are presented over the screen with the controller as their delegate;
    // a source that is not available opens nothing. Every sent image, video
    // or file is copied into the IM data folders first, under a name unique
    // in its folder, then sent through the list and told to the listeners;
    // a copy that cannot be written sends nothing.
    void selectPhotoForSend();
    void takePictureForSend();
    void takeVideoForSend();
    void selectFileForSend();
    void imagePickerControllerDidFinishPickingMediaWithInfo(ui::ImagePickerController& picker,
        const ui::ImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;
    void documentPickerDidPickDocumentAtURL(ui::DocumentPickerViewController& picker, const std::string& url) override;
    void documentPickerWasCancelled(ui::DocumentPickerViewController& picker) override;
    // (written, file URL). Runs once, on the main thread.
    using OriginURLCompletion = std::function<void(bool success, const std::string& fileURL)>;
    // Copies the asset an assets-library address names into the temporary
    // folder, as "<id>.<ext>" of its query (ext lower-cased) or "temp.mp4"
    // when the query lacks one or the name is no safe base name.
    void originURLWithRefrenceURL(const std::string& referenceURL, OriginURLCompletion completion);
    // Copies the asset's first resource, joined from every piece the library
    // delivers, into the temporary folder as "temp.mp4" once the library
    // allows it.
    void originURLWithAsset(const foundation::PhotoAsset& asset, OriginURLCompletion completion);
    // The query's "key=value" parts by key (a later key wins); parts that do
    // not split into exactly two are dropped.
    static std::map<std::string, std::string> dictionaryWithURLQuery(const std::string& query);
    // Sends an ".mp4" file at once; exports any other video to MPEG-4 in the
    // temporary folder first and sends the result once it completed.
    void transcodeIfNeed(const std::string& fileURL);
    // Any thread: moves to the main queue, then sends the video with its
    // duration and a thumbnail of at most 192 × 192.
    void sendVideoWithUrl(const std::string& fileURL);

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // What a more-panel item does when no listener took the tap: the kit's
    // photo, camera, video and file items open their pickers; others do
    // nothing.
    virtual void runMoreItemAction(const vendors::im::InputMoreCellData& item);

private:
    // InputControllerDelegate.
    void inputControllerDidChangeHeight(vendors::im::InputController&, double height) override;
    void inputControllerDidSendMessage(vendors::im::InputController&, const vendors::im::InputMessage& message) override;
    void inputControllerDidSelectMoreCell(vendors::im::InputController&, vendors::im::InputMoreCell& cell) override;
    void inputControllerDidInputAt(vendors::im::InputController&) override;
    void inputControllerDidDeleteAt(vendors::im::InputController&, const std::string& text) override;

    std::vector<vendors::im::InputMoreCellData> buildMoreMenus();
    void setUpMessageList(double width, double height);
    void setUpInputArea(double width, double height);
    void setUpPill();
    void setUpGroupState();
    void showPendencyCount(int count);
    // Where the join-request tip stands from the top of the chat view.
    static double tipsTop();
    void setAllMuteCoverShown(bool shown);
    void removeGroupStateObservers();
    // Keeps the children in place when the host resizes the view: the input
    // area keeps its distance from the bottom edge, the list its distance
    // from the input area.
    void viewDidResize(ui::Size oldSize, ui::Size newSize);
    // The list over the input area of that height, 6 points above the
    // bottom edge of a view of that size.
    void placeChildren(ui::Size size, double inputHeight);
    // The list's frame above an input area of that height.
    ui::Rect listFrameFor(ui::Size size, double inputHeight) const;
    // The list's table fills a list of that size.
    void placeListTable(ui::Size listSize);
    // The pill's place by the game's orientation, above the input area of
    // one line.
    ui::Rect pillFrameForOrientation() const;
    void showMemberPicker();
    void addPickedMembers(const std::vector<vendors::im::ImKitUserModel>& users);
    void mentionSender(MessageCell& cell);
    void lookUpProfile(const std::string& userID);
    void updateMentionNames();
    std::shared_ptr<ui::ViewController> panelNavigator() const;
    void presentImagePicker(ui::ImagePickerController::SourceType source, std::vector<std::string> mediaTypes,
        ui::ImagePickerController::CameraCaptureMode mode);
    void handlePickedMedia(const ui::ImagePickerMediaInfo& info);
    void sendImage(const std::shared_ptr<const ui::Image>& image, ui::ImageOrientation orientation);
    // Sends the row through the list and tells the listeners.
    void sendMediaMessage(const std::shared_ptr<vendors::im::MessageCellData>& data);

    vendors::im::ConversationCellData m_conversationData;
    bool m_responseKeyboard = false;
    // The input area's height the layout follows.
    double m_inputHeight = kInputBarHeight;
    std::shared_ptr<MessageListController> m_messageController;
    std::shared_ptr<vendors::im::InputController> m_inputController;
    std::vector<vendors::im::InputMoreCellData> m_moreMenus;
    std::shared_ptr<vendors::im::GroupPendencyViewModel> m_pendencyViewModel;
    std::vector<vendors::im::ImKitUserModel> m_atUserList;
    std::shared_ptr<ui::Button> m_toBottomButton;
    std::shared_ptr<ui::View> m_tipsView;
    std::shared_ptr<ui::Label> m_tipsLabel;
    // The count binding of the view model and the notification observers.
    int m_pendencyCountToken = 0;
    std::vector<foundation::ObserverToken> m_groupStateObservers;
    // Lets IM completions that come back late know the screen is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
