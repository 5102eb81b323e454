#pragma once

#include <string>

namespace vendors::im {

// One conversation as the chat pages hand it on: the row of the group list,
// and what a chat screen is opened with. Openers other than the list fill
// only the conversation id ("group_" + the group id) and the group id. The
// chat reads the ids, the group type, the title and the draft kept with the
// conversation. Main thread.
class ConversationCellData {
public:
    // The height of a row of the group list, whatever its width.
    static constexpr double kRowHeight = 72;

    virtual ~ConversationCellData() = default;

    double heightOfWidth(double width) const
    {
        (void)width;
        return kRowHeight;
    }
    // Two rows stand for the same conversation exactly when their ids match.
    bool isEqual(const ConversationCellData& other) const { return conversationID == other.conversationID; }

    // The IM conversation id, under which the draft is stored.
    std::string conversationID;
    // The IM group id; empty for a one-to-one conversation.
    std::string groupID;
    // The IM group type.
    std::string groupType;
    // The peer's user id in a one-to-one conversation.
    std::string userID;
    // The conversation's name.
    std::string title;
    // Unsent input kept with the conversation; empty for none.
    std::string draftText;
};

} // namespace vendors::im
