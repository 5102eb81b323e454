#pragma once

#include <optional>
#include <string>

namespace vendors::im {
struct V2TIMConversation;
}

class ConversationCell;
class ConversationListController;

// What the group list tells its listeners, all optional. Listeners register
// in the IM UI kit's listener registry (ImKitListenerRegistry of this class),
// which holds them weakly. Main thread.
class ConversationListControllerListener {
public:
    virtual ~ConversationListControllerListener() = default;
    // A row's last-message line in place of the message's own text; nullopt
    // leaves it to the list.
    virtual std::optional<std::string> getConversationDisplayString(const vendors::im::V2TIMConversation& conversation)
    {
        (void)conversation;
        return std::nullopt;
    }
    // A row was tapped; the cell shows it.
    virtual void conversationListControllerDidSelectConversation(ConversationListController& controller,
        ConversationCell& cell)
    {
        (void)controller, (void)cell;
    }
    // A row's join button was pressed.
    virtual void conversationListControllerDidJoinConversation(ConversationListController& controller,
        ConversationCell& cell)
    {
        (void)controller, (void)cell;
    }
};
