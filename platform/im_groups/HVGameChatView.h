#pragma once

#include "platform/im_chat/ChatController.h"

#include "os/ui/View.h"

#include <memory>
#include <string>

class HVImReconnectObserver;

namespace ui {
class Button;
}
namespace vendors::im {
class ConversationCellData;
class MessageCellData;
class V2TIMMessage;
}

class HVGroupShareCellData;
class HVIMPacketCellData;
class HVIMTradeShareCellData;
class HVMonmentVideoShareCellData;

// One group conversation inside the SDK panel: a full-size view (not a page
// of the panel navigator) with a small bar of three buttons (back, more,
// announcements) over the chat screen it hosts. It is that screen's listener:
// it gives the platform's custom messages their rows and cards, and answers
// taps on them (red packets, trade shares, moment videos, shared groups) and
// on the senders' title badges. Its overlays go over it or over its
// superview.
//
// Openers make it with create(), give it the frame of the view they add it
// to, set the conversation and fade it in. Back fades it out, takes the chat
// screen off the panel navigator (which saves the draft) and removes it.
// Main thread.
class HVGameChatView : public ui::View, public ChatControllerListener {
public:
    static constexpr double kFadeSeconds = 0.33;
    // The bar: its distance from the page's top and its height, then the
    // buttons' sides and margins (design points).
    static constexpr double kBarTop = 10;
    static constexpr double kBarHeight = 40;
    static constexpr double kBackSide = 30;
    static constexpr double kButtonSide = 40;
    static constexpr double kBarMargin = 30;
    static constexpr double kButtonGap = 10;

    // A page registered in the chat screens' listener registry.
    static std::shared_ptr<HVGameChatView> create(const ui::Rect& frame);

    explicit HVGameChatView(const ui::Rect& frame);
    ~HVGameChatView() override;

    // Keeps the conversation and builds its chat screen: album and camera
    // only in the more panel, a child of the panel navigator, its view below
    // everything of the page; a group's all-mute state is asked for at once.
    void setConversationData(const std::shared_ptr<vendors::im::ConversationCellData>& conversationData);
    const std::shared_ptr<vendors::im::ConversationCellData>& conversationData() const { return m_conversationData; }
    const std::shared_ptr<ChatController>& chat() const { return m_chat; }

    // Asks the IM SDK for the group's information and shows the input bar's
    // all-mute cover when the group is all-muted.
    void checkTitle();
    // After a lost IM connection came back: the group's all-mute state may
    // have changed unheard, so the cover is shown or hidden as the group's
    // information now says. (The join requests are read again beside it.)
    void refreshAllMute();

    // The bar's buttons.
    void backEvent();
    void moreButtonEvent();
    void notificationEvent();

    const std::shared_ptr<ui::View>& navigationBar() const { return m_navigationBar; }
    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Button>& moreButton() const { return m_moreButton; }
    const std::shared_ptr<ui::Button>& noticeButton() const { return m_noticeButton; }

    void layoutSubviews() override;

    // ChatControllerListener.
    std::shared_ptr<vendors::im::MessageCellData> chatControllerOnNewMessage(ChatController&,
        const std::shared_ptr<vendors::im::V2TIMMessage>& message) override;
    std::shared_ptr<MessageCell> chatControllerOnShowMessageData(ChatController&,
        const std::shared_ptr<vendors::im::MessageCellData>& data) override;
    void chatControllerOnSelectMessageContent(ChatController&, MessageCell& cell) override;
    void chatControllerOnClickLevelLabel(ChatController&, MessageCell& cell) override;

private:
    void setupNavigationBar();
    std::shared_ptr<ui::Button> makeBarButton(const char* image, double side, double cornerRadius,
        const char* identifier);
    void openPacket(const std::shared_ptr<HVIMPacketCellData>& data);
    void openTradeShare(const HVIMTradeShareCellData& data);
    void openMomentVideo(const HVMonmentVideoShareCellData& data);
    void openGroupShare(const HVGroupShareCellData& data);
    // Lays a title page over the chat page and fades it in.
    void showOverlay(const std::shared_ptr<ui::View>& overlay);
    // Redraws the row of that data, when the list still holds it.
    void reloadRowOf(const vendors::im::MessageCellData* data);

    std::shared_ptr<vendors::im::ConversationCellData> m_conversationData;
    std::shared_ptr<ChatController> m_chat;
    std::shared_ptr<ui::View> m_navigationBar;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Button> m_moreButton;
    std::shared_ptr<ui::Button> m_noticeButton;
    bool m_leaving = false;
    std::unique_ptr<HVImReconnectObserver> m_reconnectObserver;
};
