#pragma once

#include "vendors/im/kit/CommonCellData.h"
#include "vendors/im/kit/ImKitObservedText.h"

#include "os/ui/AttributedString.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Image;
}

namespace vendors::im {

// One conversation as the chat pages hand it on: the row of the group list,
// and what a chat screen is opened with. Openers other than the list fill
// only the conversation id ("group_" + the group id) and the group id. The
// chat reads the ids, the group type, the title and the draft kept with the
// conversation. Main thread.
class ConversationCellData : public CommonCellData {
public:
    // The height of a row of the group list, whatever its width.
    static constexpr double kRowHeight = 72;
    // The order key of a row that stands for a game group not yet joined:
    // all bits set, so it sorts above every other.
    static constexpr uint64_t kUnjoinedOrderKey = std::numeric_limits<uint64_t>::max();
    // The time of a row that has none of its own: the most distant past.
    static constexpr int64_t kDistantPast = -62135596800;

    double heightOfWidth(double width) const override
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
    // The URL of the conversation's picture; a cell follows its changes.
    ImKitObservedText faceUrl;
    int32_t unreadCount = 0;
    // Unsent input kept with the conversation; empty for none.
    std::string draftText;
    // Shown before, or instead of, the picture at faceUrl.
    std::shared_ptr<const ui::Image> avatarImage;
    // The conversation's name; a cell follows its changes.
    ImKitObservedText title;
    // The last-message line.
    ui::AttributedString subTitle;
    // The sequence numbers of unread messages that mention the player or all.
    std::vector<uint64_t> atMsgSeqList;
    // The time shown, in seconds since 1970.
    int64_t time = 0;
    bool isOnTop = false;
    // Check-box mode: the selection icon before the avatar, and whether the
    // row is chosen.
    bool showCheckBox = false;
    bool selected = false;
    // The conversation's messages are not received.
    bool isNotDisturb = false;
    // Larger first.
    uint64_t orderKey = 0;
    // The row stands for a game group the player has not joined.
    bool unJoined = false;
    bool isUnJoined() const { return unJoined; }
    // Sent, with the cell, to the view controller that shows it when the
    // join button is pressed.
    CommonCellSelector buttonCselector;
};

} // namespace vendors::im
