/*
 * Runs the chat screen: the message list, the input area below it and a pill that jumps to the
 * newest message. The conversation must be set before the view loads, because viewDidLoad() hands
 * it, its draft and the "more" menus to the children. What the player sends goes from the input
 * area to the list and then to the registered listeners; on avatar taps the listeners come first
 * and can replace the default action. m_inputHeight links the keyboard, resize and pill placement,
 * and m_atUserList holds the mentions until a text message takes them.
 */
#include "platform/im_chat/ChatController.h"

#include "platform/im_chat/ChatInputBar.h"
#include "platform/im_chat/ImKitImages.h"
#include "platform/im_chat/KitMessageCellData.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVKeyboardRoomView.h"
#include "platform/core/HVLogManager.h"
#include "platform/core/HVSDKResource.h"

#include "vendors/im/V2TIMManager.h"
#include "vendors/im/kit/GroupPendencyViewModel.h"
#include "vendors/im/kit/ImKitStrings.h"
#include "vendors/im/kit/ImKitToast.h"
#include "vendors/im/kit/InputFaceView.h"
#include "vendors/im/kit/InputMoreView.h"

#include "os/foundation/Transcript.h"
#include "os/ui/Animation.h"
#include "os/ui/Button.h"
#include "os/ui/Screen.h"
#include "os/ui/TextView.h"
#include "os/ui/VisualEffectView.h"
#include "os/ui/Window.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <system_error>

#include <nlohmann/json.hpp>

using vendors::im::InputMoreCellData;
using vendors::im::MessageCellData;
using vendors::im::V2TIMManager;

namespace {

// The screen's root view: tells the controller when the host gives it a new
// size, so the children keep their places as the platform's resizing masks
// would keep them. The input area makes the keyboard's room inside it, so
// the panel stays where it is while the player types.
class ChatControllerRootView final : public HVKeyboardRoomView {
public:
    using Resized = std::function<void(ui::Size oldSize, ui::Size newSize)>;

    explicit ChatControllerRootView(const ui::Rect& frame)
        : HVKeyboardRoomView(frame)
    {
    }
    void setResized(Resized resized) { m_resized = std::move(resized); }

    void setFrame(const ui::Rect& frame) override
    {
        // The size is read before and after the base call, so a pure move, or the same frame set
        // again, does not trigger a new layout.
        const ui::Size oldSize = bounds().size;
        ui::View::setFrame(frame);
        const ui::Size newSize = bounds().size;
        if (m_resized && (oldSize.width != newSize.width || oldSize.height != newSize.height))
            m_resized(oldSize, newSize);
    }

private:
    Resized m_resized;
};

// The new-message pill acts as the finger comes down on it.
class ChatControllerPillButton final : public ui::Button {
public:
    std::function<void()> touchDown;

    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override
    {
        ui::Button::touchesBegan(touches, event);
        // A disabled pill still gets the button's own touch handling but does not act. The
        // callback is tested because calling an empty std::function throws.
        if (isEnabled() && touchDown)
            touchDown();
    }
};

// Does nothing while no transcript is open, so callers need no check of their own.
void chatControllerRecord(const char* kind, const nlohmann::json& fields)
{
    foundation::Transcript& transcript = foundation::Transcript::shared();
    if (transcript.isOpen())
        transcript.record(kind, fields);
}

// Cuts blanks from both ends and keeps the inner ones. For " hi there\n" first is 1 and last is 8,
// so substr(1, 8) gives "hi there".
std::string chatControllerTrimmed(const std::string& text)
{
    constexpr const char* kBlanks = " \t\r\n";
    const size_t first = text.find_first_not_of(kBlanks);
    // Empty or all-blank text ends here; substr() would throw on npos.
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// The row the list sends for what the input area handed on.
std::shared_ptr<MessageCellData> chatControllerCellData(const vendors::im::InputMessage& message)
{
    using Kind = vendors::im::InputMessage::Kind;
    // There is no default branch, so a compiler can warn when a new kind lacks a case. A value
    // outside the listed kinds ends in the null below, which inputControllerDidSendMessage()
    // ignores.
    switch (message.kind) {
    case Kind::Text: {
        auto text = std::make_shared<TextMessageCellData>(vendors::im::MsgDirectionOutgoing);
        text->content = message.text;
        return text;
    }
    case Kind::Face: {
        auto face = std::make_shared<FaceMessageCellData>(vendors::im::MsgDirectionOutgoing);
        face->groupIndex = message.faceGroupIndex;
        face->faceName = message.faceName;
        return face;
    }
    case Kind::Voice: {
        auto voice = std::make_shared<VoiceMessageCellData>(vendors::im::MsgDirectionOutgoing);
        voice->path = message.voicePath;
        voice->duration = message.voiceDuration;
        // The error_code overload does not throw. On failure it returns the largest unsigned
        // value, which the cast would turn into -1, so the error is tested and the length becomes
        // 0; the voice row is still made.
        std::error_code error;
        const auto size = std::filesystem::file_size(message.voicePath, error);
        voice->length = error ? 0 : static_cast<int64_t>(size);
        return voice;
    }
    }
    return nullptr;
}

// The sender id of the cell's message; "" when it has none.
const std::string& chatControllerSenderOf(const MessageCell& cell)
{
    // Static because the function returns a reference, which must not point at a local string.
    static const std::string none;
    const auto& data = cell.messageData();
    return data && data->innerMessage ? data->innerMessage->sender : none;
}

} // namespace

ChatController::ChatController() = default;

// Unhooks what could still call into this object. The input controller was given a plain pointer
// to it and may be held elsewhere for longer, so that pointer is cleared.
ChatController::~ChatController()
{
    *m_alive = false;
    removeGroupStateObservers();
    if (m_inputController)
        m_inputController->setDelegate(nullptr);
}

ChatController::ListenerRegistry& ChatController::listenerRegistry()
{
    return ListenerRegistry::shared();
}

void ChatController::setConversationData(const vendors::im::ConversationCellData& conversationData)
{
    m_conversationData = conversationData;
    // Comes after the conversation is stored, because the listeners asked for menu items receive
    // this controller.
    m_moreMenus = buildMoreMenus();
    // A chat without a group id gets no pendency model.
    if (!m_conversationData.groupID.empty()) {
        m_pendencyViewModel = vendors::im::GroupPendencyViewModel::create();
        m_pendencyViewModel->setGroupId(m_conversationData.groupID);
    }
    m_atUserList.clear();
}

// Starts with the four built-in items and adds the listeners' items by priority, lowest first.
// Within one priority the registry's order holds: listeners A with 2, B with 0 and C with 2 give
// the built-in items, then B, A, C.
std::vector<InputMoreCellData> ChatController::buildMoreMenus()
{
    std::vector<InputMoreCellData> menus { InputMoreCellData::photoData(), InputMoreCellData::pictureData(),
        InputMoreCellData::videoData(), InputMoreCellData::fileData() };
    // One more than the last priority, as both 0 and kLastMorePriority are valid indexes.
    std::array<std::vector<InputMoreCellData>, kLastMorePriority + 1> buckets;
    for (const auto& listener : listenerRegistry().listeners()) {
        // The listener may change this through the reference; left alone, its items go into the
        // default bucket.
        int64_t priority = kDefaultMorePriority;
        std::optional<std::vector<InputMoreCellData>> items = listener->chatControllerOnRegisterMoreCell(*this, priority);
        if (!items)
            continue;
        // One item without a key rejects the listener's whole set, since runMoreItemAction() tells
        // items apart by key. An empty set passes and adds nothing.
        const bool valid
            = std::all_of(items->begin(), items->end(), [](const InputMoreCellData& item) { return !item.key.empty(); });
        if (!valid) {
            HVLogManager::customLogWithFunction(__func__, __LINE__, "input cell data is invalid");
            continue;
        }
        // A bucket outside 0 to 3 drops the listener's items.
        if (priority < 0 || priority > kLastMorePriority)
            continue;
        std::vector<InputMoreCellData>& bucket = buckets[static_cast<size_t>(priority)];
        bucket.insert(bucket.end(), items->begin(), items->end());
    }
    for (const auto& bucket : buckets)
        menus.insert(menus.end(), bucket.begin(), bucket.end());
    return menus;
}

void ChatController::setMoreMenus(std::vector<InputMoreCellData> moreMenus)
{
    m_moreMenus = std::move(moreMenus);
    // Before the input area exists the menus only wait in the member; setUpInputArea() hands them
    // over.
    if (m_inputController)
        m_inputController->setMoreMenus(m_moreMenus);
}

void ChatController::loadView()
{
    // The screen's size is a starting value. The host's own size arrives later through setFrame()
    // and leads to viewDidResize().
    auto root = std::make_shared<ChatControllerRootView>(ui::Rect(ui::Point {}, ui::Screen::mainScreen().bounds().size));
    // The page may keep the view a while after the controller is gone.
    std::weak_ptr<bool> alive = m_alive;
    root->setResized([this, alive](ui::Size oldSize, ui::Size newSize) {
        if (alive.lock())
            viewDidResize(oldSize, newSize);
    });
    setView(root);
}

// The order matters: the pill is added after the list and the input area, so that it lies above
// both, and the draft needs the input bar that setUpInputArea() makes.
void ChatController::viewDidLoad()
{
    const std::shared_ptr<ui::View>& root = view();
    root->setBackgroundColor(ui::Color::clearColor());
    const double width = root->bounds().width();
    const double height = root->bounds().height();
    setUpMessageList(width, height);
    setUpInputArea(width, height);
    setUpPill();
    setUpGroupState();
    // The draft comes back into the bar, which grows to fit it.
    if (const std::shared_ptr<vendors::im::InputBar>& bar = m_inputController->inputBar()) {
        bar->inputTextView()->setText(m_conversationData.draftText);
        bar->updateTextViewFrame();
    }
}

void ChatController::setUpMessageList(double width, double height)
{
    m_messageController = std::make_shared<MessageListController>();
    // The height leaves room for the bar and the bottom gap, and the input area starts at this
    // same line.
    m_messageController->view()->setFrame({ 0, 0, width, height - kInputBarHeight - kBottomGap });
    // This shared_ptr shares ownership with the controller but points at its delegate base. It
    // needs shared_from_this(), so the controller must be owned by a shared_ptr before its view
    // loads.
    m_messageController->setDelegate(
        std::shared_ptr<MessageListControllerDelegate>(shared_from_this(), static_cast<MessageListControllerDelegate*>(this)));
    addChildViewController(m_messageController);
    view()->addSubview(m_messageController->view());
    m_messageController->didMoveToParentViewController(this);
    // Set last, so that whatever the list reports while it takes the conversation finds the
    // delegate and the view in place.
    m_messageController->setConversation(m_conversationData);
}

void ChatController::setUpInputArea(double width, double height)
{
    // The first function decides the bar's class, the second where its pictures come from.
    // placeChildren() relies on that class when it fits the bar to the page's width.
    m_inputController = std::make_shared<vendors::im::InputController>(
        [](const ui::Rect& frame) { return std::make_shared<ChatInputBar>(frame); },
        [](const std::string& name) { return imKitImage(name); });
    m_inputController->view()->setFrame({ 0, height - kInputBarHeight - kBottomGap, width, kInputBarHeight });
    m_inputController->setDelegate(this);
    m_inputController->setMoreMenus(m_moreMenus);
    addChildViewController(m_inputController);
    view()->addSubview(m_inputController->view());
    m_inputController->didMoveToParentViewController(this);
}

void ChatController::setUpPill()
{
    auto pill = std::make_shared<ChatControllerPillButton>();
    pill->setFrame(pillFrameForOrientation());
    // Without the picture the pill is still added and still reacts to touches.
    if (auto image = hv_imagePathForResource("chat_newMessage"))
        pill->setImage(*image);
    // Stays hidden until the list asks for it through messageControllerHiddenToBottomButton().
    pill->setHidden(true);
    std::weak_ptr<bool> alive = m_alive;
    pill->touchDown = [this, alive] {
        if (alive.lock())
            scrollToBottom();
    };
    m_toBottomButton = pill;
    view()->addSubview(pill);
}

// Gives the pill's place for a bar of normal height, measured from the SDK panel's size and not
// from this view's bounds. Callers correct it for a taller input area.
ui::Rect ChatController::pillFrameForOrientation() const
{
    const double panelWidth = HVInterfaceHelper::hv_interfaceWidth();
    const double panelHeight = HVInterfaceHelper::hv_interfaceHeight();
    const double top = panelHeight - kInputBarHeight - kBottomGap - kPillAboveInput;
    // COMPAT: the mask is the one registration gave; a portrait game stands
    // the pill further right and higher, and only here: an input-height
    // change places it as in a landscape game.
    if (HVConfigure::orientationMask() == ui::kInterfaceOrientationMaskPortrait)
        return { panelWidth - kPillRightPortrait, top - kPillPortraitLift, kPillWidth, kPillHeight };
    return { panelWidth - kPillRightLandscape, top, kPillWidth, kPillHeight };
}

void ChatController::viewDidResize(ui::Size oldSize, ui::Size newSize)
{
    (void)oldSize;
    // The root view can be resized between loadView() and viewDidLoad(), when the children do not
    // exist yet.
    if (!m_messageController || !m_inputController)
        return;
    // Passes the last known input height, so a keyboard or panel that is up keeps its room through
    // the resize.
    placeChildren(newSize, m_inputHeight);
}

// Keeps the list's origin and works out only its size. At a page height of 600 and an input height
// of 250 the list gets 350 less kBottomGap.
ui::Rect ChatController::listFrameFor(ui::Size size, double inputHeight) const
{
    ui::Rect list = m_messageController->view()->frame();
    list.size.width = size.width;
    // An input area taller than the page would make the height negative, so it stops at 0.
    list.size.height = std::max(0.0, size.height - inputHeight - kBottomGap);
    return list;
}

// Places the children at once, without animation. The list's frame comes first because its lower
// edge is the input area's top, which leaves kBottomGap free below the input area.
void ChatController::placeChildren(ui::Size size, double inputHeight)
{
    const ui::Rect list = listFrameFor(size, inputHeight);
    m_messageController->view()->setFrame(list);
    placeListTable(list.size);
    m_inputController->view()->setFrame({ m_inputController->view()->frame().minX(), list.maxY(), size.width,
        inputHeight });
    // The input area was made at the screen's width before the page gave the
    // chat its own: the bar and its panels follow the page's width, so that
    // none of their buttons stands outside the page.
    if (auto bar = std::dynamic_pointer_cast<ChatInputBar>(m_inputController->inputBar()))
        bar->fitWidth(size.width);
    // The casts give both pointers one type, which the braced list needs. A panel may be null; one
    // that exists gets only a new width and keeps its position and height.
    for (ui::View* panel : { static_cast<ui::View*>(m_inputController->faceView().get()),
             static_cast<ui::View*>(m_inputController->moreView().get()) }) {
        if (!panel)
            continue;
        ui::Rect frame = panel->frame();
        frame.size.width = size.width;
        panel->setFrame(frame);
    }
}

void ChatController::placeListTable(ui::Size listSize)
{
    // The table lies inside the list's view, so its origin is 0, 0 and not the list's own.
    if (ui::TableView* table = m_messageController->tableView())
        table->setFrame({ 0, 0, listSize.width, listSize.height });
}

void ChatController::setTopBarBottom(double bottom)
{
    if (!m_messageController)
        return;
    // The inset clears whichever ends lower, the top bar or the tips strip. A bar ending at 44
    // with tips ending at 80 gives 80; without tips it gives 44. A call before the list exists is
    // not remembered.
    const double tipsBottom = m_tipsView ? tipsTop() + kTipsHeight : 0;
    m_messageController->setTopInset(std::max(bottom, tipsBottom));
}

void ChatController::viewDidAppear(bool)
{
    // From here until viewWillDisappear() the list follows changes of the input height.
    m_responseKeyboard = true;
}

void ChatController::viewWillDisappear(bool)
{
    // Turned off before endEditing(), so the height change of the closing keyboard does not start
    // an animation on a page that is leaving.
    m_responseKeyboard = false;
    view()->endEditing();
    if (m_messageController)
        m_messageController->enableMultiSelectedMode(false);
}

void ChatController::willMoveToParentViewController(ui::ViewController* parent)
{
    // A null parent means the controller is being removed, and the bar still holds the player's
    // text at this point.
    if (!parent)
        saveDraft();
}

void ChatController::saveDraft()
{
    if (!m_inputController || !m_inputController->inputBar())
        return;
    // Blanks at the ends are not kept, so an input of blanks alone is stored as an empty draft.
    const std::string draft = chatControllerTrimmed(m_inputController->inputBar()->getInput());
    V2TIMManager::sharedInstance().setConversationDraft(m_conversationData.conversationID, draft, nullptr, nullptr);
}

void ChatController::sendMessage(const std::shared_ptr<MessageCellData>& data)
{
    if (m_messageController)
        m_messageController->sendMessage(data);
}

void ChatController::scrollToBottom()
{
    if (m_messageController)
        m_messageController->scrollToBottom(true);
}

// Moves the page along with the keyboard, a panel or a growing bar. The table is resized and
// scrolled first, then the list, the input area and the pill move in one animation to places that
// derive from the same list frame.
void ChatController::inputControllerDidChangeHeight(vendors::im::InputController& input, double height)
{
    if (!m_responseKeyboard || !m_messageController)
        return;
    // The list goes to its end below, so with the keyboard coming up there is nothing left for the
    // pill to jump to.
    if (input.status() == vendors::im::InputStatus::InputKeyboard && m_toBottomButton)
        m_toBottomButton->setHidden(true);
    // Stored for later resizes and for placing the pill, which happen outside this call.
    m_inputHeight = height;
    const ui::Rect list = listFrameFor(view()->bounds().size, height);
    // The list's table takes its new size at once, so that it scrolls to
    // its end at that size while the list's frame moves there.
    placeListTable(list.size);
    m_messageController->scrollToBottom(false);
    ui::AnimationOptions options;
    options.curve = ui::AnimationCurve::EaseOut;
    ui::animate(kInputAnimationSeconds, options, [this, list, height] {
        m_messageController->view()->setFrame(list);
        const ui::Rect input = m_inputController->view()->frame();
        m_inputController->view()->setFrame({ input.minX(), list.maxY(), input.width(), height });
        if (m_toBottomButton) {
            m_toBottomButton->setFrame({ HVInterfaceHelper::hv_interfaceWidth() - kPillRightLandscape,
                list.maxY() - kBottomGap - kPillAboveInput, kPillWidth, kPillHeight });
        }
    });
}

void ChatController::inputControllerDidSendMessage(vendors::im::InputController&,
    const vendors::im::InputMessage& message)
{
    std::shared_ptr<MessageCellData> data = chatControllerCellData(message);
    if (!data)
        return;
    // Only a text takes the mentions. A face or voice message sent in between leaves them for the
    // text still being written.
    if (auto* text = dynamic_cast<TextMessageCellData*>(data.get())) {
        for (const vendors::im::ImKitUserModel& user : m_atUserList)
            text->atUserList.push_back(user.userId);
        // Cleared once copied, or the next text would mention the same people again; the bar's
        // names are then brought in line.
        m_atUserList.clear();
        updateMentionNames();
    }
    data->showName = true;
    sendMessage(data);
    // Listeners hear of the message after it has gone to the list. Their order is the registry's,
    // and none of them can stop the others.
    for (const auto& listener : listenerRegistry().listeners())
        listener->chatControllerDidSendMessage(*this, data);
}

void ChatController::inputControllerDidSelectMoreCell(vendors::im::InputController&, vendors::im::InputMoreCell& cell)
{
    // Reset on every tap, so a listener's choice from an earlier tap on this cell does not carry
    // over. Every listener is then called, and the built-in action runs only if the flag is still
    // false afterwards.
    cell.disableDefaultSelectAction = false;
    for (const auto& listener : listenerRegistry().listeners())
        listener->chatControllerOnSelectMoreCell(*this, cell);
    if (!cell.disableDefaultSelectAction)
        runMoreItemAction(cell.data());
}

// Matches the item's key against the built-in ones. An item that a listener added under its own
// key matches none and is only recorded, so its action is the listener's task.
void ChatController::runMoreItemAction(const InputMoreCellData& item)
{
    chatControllerRecord("chat-more-item", { { "key", item.key } });
    if (item.key == InputMoreCellData::photoData().key)
        selectPhotoForSend();
    else if (item.key == InputMoreCellData::videoData().key)
        takeVideoForSend();
    else if (item.key == InputMoreCellData::fileData().key)
        selectFileForSend();
    else if (item.key == InputMoreCellData::pictureData().key)
        takePictureForSend();
}

void ChatController::inputControllerDidInputAt(vendors::im::InputController&)
{
    // Without a group there are no members to pick from, and the typed character stays plain text.
    if (m_conversationData.groupID.empty())
        return;
    showMemberPicker();
}

std::shared_ptr<ui::ViewController> ChatController::panelNavigator() const
{
    const std::shared_ptr<ui::Window> panel = HVInterfaceHelper::hv_interfaceWindow();
    return panel ? panel->rootViewController() : nullptr;
}

void ChatController::showMemberPicker()
{
    const std::shared_ptr<ui::ViewController> navigator = panelNavigator();
    if (!navigator) {
        HVLogManager::customLogWithFunction(__func__, __LINE__, "no panel for the member picker");
        return;
    }
    const auto& children = navigator->childViewControllers();
    // A second "@" while the picker is the navigator's newest child must not put another one on
    // top.
    if (!children.empty() && std::dynamic_pointer_cast<vendors::im::SelectGroupMemberViewController>(children.back()))
        return;
    auto picker = std::make_shared<vendors::im::SelectGroupMemberViewController>();
    picker->setGroupId(m_conversationData.groupID);
    picker->setName(vendors::im::ImKitStrings::shared().text("mentionPickerTitle"));
    picker->setOptionalStyle(vendors::im::SelectMemberOptionalStyle::AtAll);
    std::weak_ptr<bool> alive = m_alive;
    picker->setSelectedFinished([this, alive](const std::vector<vendors::im::ImKitUserModel>& users) {
        if (alive.lock())
            addPickedMembers(users);
    });
    // The page that holds the chat; the chat's own view when it stands alone.
    ui::View* page = view()->superview() ? view()->superview() : view().get();
    // The frame comes first because the blur below takes its size from the picker's bounds.
    picker->view()->setFrame(page->bounds());
    auto blur = std::make_shared<ui::VisualEffectView>(ui::BlurEffectStyle::Dark, picker->view()->bounds());
    blur->setAlpha(0.8);
    // Index 0 puts the blur behind the picker's own content.
    picker->view()->insertSubview(blur, 0);
    // The picker's controller becomes a child of the panel's navigator while its view goes into
    // the page, so it covers the page's bounds and not necessarily the whole panel.
    navigator->addChildViewController(picker);
    page->addSubview(picker->view());
    picker->didMoveToParentViewController(navigator.get());
}

void ChatController::addPickedMembers(const std::vector<vendors::im::ImKitUserModel>& users)
{
    // Finishing without a choice leaves the text and the mentions as they are.
    if (users.empty() || !m_inputController)
        return;
    std::vector<std::string> names;
    for (const vendors::im::ImKitUserModel& user : users) {
        m_atUserList.push_back(user);
        names.push_back(user.name);
    }
    m_inputController->appendPickedMentions(names);
    // Hands the bar the full list, including people mentioned before this pick.
    updateMentionNames();
}

// Removes one entry, the first whose name occurs in the deleted text. With Ann and Bob mentioned,
// deleting "@Bob" leaves Ann; a person mentioned twice keeps one entry. Text that matches nobody
// changes nothing.
void ChatController::inputControllerDidDeleteAt(vendors::im::InputController&, const std::string& text)
{
    const auto mentioned = std::find_if(m_atUserList.begin(), m_atUserList.end(),
        [&text](const vendors::im::ImKitUserModel& user) { return text.find(user.name) != std::string::npos; });
    if (mentioned == m_atUserList.end())
        return;
    m_atUserList.erase(mentioned);
    updateMentionNames();
}

// Rebuilds the bar's names from m_atUserList, in the same order. The list is the source and the
// bar has only a copy, so changes belong in the list, followed by this call.
void ChatController::updateMentionNames()
{
    if (!m_inputController || !m_inputController->inputBar())
        return;
    std::vector<std::string> names;
    for (const vendors::im::ImKitUserModel& user : m_atUserList)
        names.push_back(user.name);
    m_inputController->inputBar()->setMentionNames(std::move(names));
}

void ChatController::didTapInMessageController(MessageListController&)
{
    if (m_inputController)
        m_inputController->reset();
}

// Lets the cell's menu appear without closing the keyboard. The text view stays first responder
// and names the cell as its next responder, so menu actions can travel on to the cell. The answer
// is true only when this was arranged.
std::optional<bool> ChatController::messageControllerWillShowMenuInCell(MessageListController&, MessageCell& cell)
{
    if (!m_inputController || !m_inputController->inputBar())
        return false;
    const std::shared_ptr<ui::TextView>& textView = m_inputController->inputBar()->inputTextView();
    if (!textView->isFirstResponder())
        return false;
    textView->setOverrideNextResponder(std::static_pointer_cast<ui::Responder>(cell.shared_from_this()));
    return true;
}

// Ends the detour set up for the menu; otherwise the text view's responder chain would go on
// leading to that cell.
void ChatController::didHideMenuInMessageController(MessageListController&)
{
    if (m_inputController && m_inputController->inputBar())
        m_inputController->inputBar()->inputTextView()->setOverrideNextResponder(nullptr);
}

// The first listener that returns data decides, and later ones are not asked. Null tells the list
// that no listener took the message.
std::shared_ptr<MessageCellData> ChatController::messageControllerOnNewMessage(MessageListController&,
    const std::shared_ptr<vendors::im::V2TIMMessage>& message)
{
    for (const auto& listener : listenerRegistry().listeners()) {
        if (auto data = listener->chatControllerOnNewMessage(*this, message))
            return data;
    }
    return nullptr;
}

// Works by the same first-answer rule, here for the cell that shows the data.
std::shared_ptr<MessageCell> ChatController::messageControllerOnShowMessageData(MessageListController&,
    const std::shared_ptr<MessageCellData>& data)
{
    for (const auto& listener : listenerRegistry().listeners()) {
        if (auto cell = listener->chatControllerOnShowMessageData(*this, data))
            return cell;
    }
    return nullptr;
}

void ChatController::messageControllerOnSelectMessageAvatar(MessageListController&, MessageCell& cell)
{
    // A copy and not a reference, because the listeners run before it is used and could give the
    // cell other data.
    const std::string sender = chatControllerSenderOf(cell);
    if (sender.empty())
        return;
    for (const auto& listener : listenerRegistry().listeners()) {
        // A listener that returns true has handled the tap, which ends both the round and the
        // default lookup.
        if (listener->chatControllerOnSelectMessageAvatar(*this, cell))
            return;
    }
    lookUpProfile(sender);
}

// Uses the same rules as a tap, but the default is to mention the sender.
void ChatController::messageControllerOnLongPressMessageAvatar(MessageListController&, MessageCell& cell)
{
    if (chatControllerSenderOf(cell).empty())
        return;
    for (const auto& listener : listenerRegistry().listeners()) {
        if (listener->chatControllerOnLongPressMessageAvatar(*this, cell))
            return;
    }
    mentionSender(cell);
}

void ChatController::mentionSender(MessageCell& cell)
{
    if (!m_inputController)
        return;
    // Dereferenced without a test: the caller must have made sure that the cell has a message, as
    // the check for an empty sender does.
    const vendors::im::V2TIMMessage& message = *cell.messageData()->innerMessage;
    // A sender "u42" without a nickname is mentioned as "u42". The same name goes into the list
    // and the text, so inputControllerDidDeleteAt() can find it again.
    const std::string name = message.nickName.empty() ? message.sender : message.nickName;
    m_atUserList.push_back({ message.sender, name, {} });
    m_inputController->appendMention(name);
    updateMentionNames();
}

// Asks for friends first and for general user information only when the id is not among them. Both
// requests report errors through the same function, and each reply checks that the controller
// still exists.
void ChatController::lookUpProfile(const std::string& userID)
{
    std::weak_ptr<bool> alive = m_alive;
    auto failed = [alive](int code, const std::string& desc) {
        if (alive.lock())
            vendors::im::ImKitToast::makeToastError(code, desc);
    };
    V2TIMManager::sharedInstance().getFriendsInfo({ userID },
        [alive, userID, failed](const std::vector<vendors::im::V2TIMFriendInfo>& friends) {
            if (!alive.lock())
                return;
            // Looks for the id itself, so a reply that holds only other entries does not count as
            // a friend.
            const bool isFriend = std::any_of(friends.begin(), friends.end(),
                [&](const vendors::im::V2TIMFriendInfo& info) { return info.userID == userID; });
            // The profile pages are pushed onto a navigation stack, which the
            // panel does not give the chat: nothing shows, the transcript
            // notes the page.
            if (isFriend) {
                chatControllerRecord("chat-profile", { { "page", "friend" }, { "userID", userID } });
                return;
            }
            V2TIMManager::sharedInstance().getUsersInfo({ userID },
                [alive, userID](const std::vector<vendors::im::V2TIMUserFullInfo>&) {
                    if (!alive.lock())
                        return;
                    const int actionType = userID == V2TIMManager::sharedInstance().getLoginUser() ? 0 : 1;
                    chatControllerRecord(
                        "chat-profile", { { "page", "user" }, { "userID", userID }, { "actionType", actionType } });
                },
                failed);
        },
        failed);
}

void ChatController::messageControllerOnSelectMessageContent(MessageListController&, MessageCell& cell)
{
    // Cleared before the listeners run, so that an earlier tap's setting does not last. This
    // controller does not read the flag afterwards.
    cell.setDisableDefaultSelectAction(false);
    for (const auto& listener : listenerRegistry().listeners())
        listener->chatControllerOnSelectMessageContent(*this, cell);
}

void ChatController::messageControllerOnClickLevelLabel(MessageListController&, MessageCell& cell)
{
    if (chatControllerSenderOf(cell).empty())
        return;
    for (const auto& listener : listenerRegistry().listeners())
        listener->chatControllerOnClickLevelLabel(*this, cell);
}

void ChatController::messageControllerHiddenToBottomButton(MessageListController&, bool hidden)
{
    if (!m_toBottomButton)
        return;
    // The orientation's place is for the bar alone at the bottom; with the
    // keyboard or a panel up, or the bar grown with its text, the pill goes
    // up by as much, so it stays above the bar and on the screen.
    ui::Rect pill = pillFrameForOrientation();
    // Lifts the pill by what the input area has above its normal height: 200 more moves it up by
    // 200. A height at or below normal gives 0, so the pill never moves down.
    pill.origin.y -= std::max(0.0, m_inputHeight - kInputBarHeight);
    // Placed before the hidden state changes, so a pill that appears is already in the right spot.
    m_toBottomButton->setFrame(pill);
    m_toBottomButton->setHidden(hidden);
}
