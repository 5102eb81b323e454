#pragma once

#include "platform/im_groups/ConversationListControllerListener.h"
#include "platform/usercenter/HVMainSubPageBaseView.h"

#include <memory>

namespace ui {
class Button;
class Label;
}

class ConversationListController;

// The chat tab of the main panel: a header with "群聊列表" between the search
// button (left) and the create button (right), and the group list below it.
// It is the group list's listener: a tapped joined row opens the group's
// chat page; the join button of the unjoined game-group row, behind the
// phone-binding gate, opens this game's group card, or the companion app's
// join screen for any other group. Every page it opens is laid over the
// whole tab page and removes itself. The main panel page makes it with
// std::make_shared, adds it and calls pageDidLoad once. Main thread.
class HVChatPageView : public HVMainSubPageBaseView, public ConversationListControllerListener {
public:
    static constexpr double kFadeSeconds = 0.33;
    // Header sizes in design points.
    static constexpr double kButtonSide = 40;
    static constexpr double kButtonTop = 20;
    static constexpr double kButtonMargin = 30;
    static constexpr double kButtonCornerRadius = 8;
    static constexpr double kListTop = 80;

    HVChatPageView() = default;
    ~HVChatPageView() override;

    // Registers the page as the list's listener, then builds the header and
    // the list.
    void pageDidLoad() override;

    void searchButtonEvent();
    void createButtonEvent();

    // ConversationListControllerListener.
    void conversationListControllerDidSelectConversation(ConversationListController& controller,
        ConversationCell& cell) override;
    void conversationListControllerDidJoinConversation(ConversationListController& controller,
        ConversationCell& cell) override;

    // Null until pageDidLoad.
    const std::shared_ptr<ConversationListController>& conv() const { return m_conv; }
    const std::shared_ptr<ui::Button>& searchButton() const { return m_searchButton; }
    const std::shared_ptr<ui::Button>& createButton() const { return m_createButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }

    void layoutSubviews() override;

private:
    void setupUI();
    void setupConversationListUI();
    std::shared_ptr<ui::Button> makeHeaderButton(const char* image, const char* identifier);
    // Adds the page over the whole tab page and fades it in there.
    void showOverPage(const std::shared_ptr<ui::View>& page);

    std::shared_ptr<ConversationListController> m_conv;
    std::shared_ptr<ui::Button> m_searchButton;
    std::shared_ptr<ui::Button> m_createButton;
    std::shared_ptr<ui::Label> m_titleLabel;
};
