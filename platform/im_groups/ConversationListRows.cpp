/*
 * Builds one list row out of one IM conversation and holds the rules that each part of the row
 * follows. makeRow calls the date, subtitle and mention helpers, and the subtitle helper in turn
 * puts the red mention tip in front of the draft or message text. A draft that is not empty
 * outranks the last message, both for the time and for the text. Nothing here changes the model,
 * but the model's filter relies on the date helper too: nullopt there keeps a conversation out of
 * the list.
 */
#include "platform/im_groups/ConversationListViewModel.h"

#include "platform/im_chat/ImKitEntry.h"
#include "platform/im_chat/MessageDataProvider.h"
#include "platform/im_groups/ConversationListControllerListener.h"

#include "vendors/im/kit/ConversationCellData.h"
#include "vendors/im/kit/ImKitListenerRegistry.h"
#include "vendors/im/kit/ImKitStrings.h"

#include "os/ui/Image.h"

// How the list model turns one IM conversation into a row: the mapping of
// the fields, the last-message line with its @-tip and draft, and the date.

using vendors::im::ConversationCellData;
using vendors::im::V2TIMConversation;

std::shared_ptr<ConversationCellData> ConversationListViewModel::makeRow(const V2TIMConversation& conversation) const
{
    auto row = std::make_shared<ConversationCellData>();
    row->conversationID = conversation.conversationID;
    row->groupID = conversation.groupID;
    row->groupType = conversation.groupType;
    row->userID = conversation.userID;
    row->title = conversation.showName;
    row->subTitle = getLastDisplayString(conversation).value_or(ui::AttributedString());
    row->faceUrl = conversation.faceUrl;
    row->atMsgSeqList = getGroupAtMsgSeqList(conversation);
    // The fallback serves conversations whose draft or message has no time. updateConversation
    // filters those out first, but the late answer for a player group builds its row from whatever
    // is held by then.
    row->time = getLastDisplayDate(conversation).value_or(ConversationCellData::kDistantPast);
    row->isOnTop = conversation.isPinned;
    row->unreadCount = conversation.unreadCount;
    row->draftText = conversation.draftText;
    row->isNotDisturb = conversation.recvOpt == 1;
    row->orderKey = conversation.orderKey;
    const vendors::im::ImKitConfig& config = ImKitEntry::sharedInstance().config();
    // One-to-one chats take the person avatar, other types the group avatar. When the config has
    // none, the row's image stays as constructed.
    const std::optional<ui::Image>& avatar
        = conversation.type == vendors::im::V2TIM_C2C ? config.defaultAvatarImage : config.defaultGroupAvatarImage;
    if (avatar)
        row->avatarImage = avatar->imageWithRenderingMode(avatar->renderingMode());
    return row;
}

std::optional<int64_t> ConversationListViewModel::getLastDisplayDate(const V2TIMConversation& conversation)
{
    // A draft decides alone. With a draft time of 0 and a message time of 1700000000 the result is
    // still nullopt, not the message's time.
    if (!conversation.draftText.empty()) {
        if (conversation.draftTimestamp == 0)
            return std::nullopt;
        return conversation.draftTimestamp;
    }
    if (conversation.lastMessage) {
        if (conversation.lastMessage->timestamp == 0)
            return std::nullopt;
        return conversation.lastMessage->timestamp;
    }
    // Differs from nullopt on purpose of the filter: a conversation with neither draft nor message
    // has a date and so passes that test.
    return ConversationCellData::kDistantPast;
}

std::vector<uint64_t> ConversationListViewModel::getGroupAtMsgSeqList(const V2TIMConversation& conversation)
{
    std::vector<uint64_t> seqs;
    for (const vendors::im::V2TIMGroupAtInfo& at : conversation.groupAtInfolist)
        seqs.push_back(at.seq);
    return seqs;
}

std::string ConversationListViewModel::getGroupAtTipString(const V2TIMConversation& conversation)
{
    bool atMe = false;
    bool atAll = false;
    for (const vendors::im::V2TIMGroupAtInfo& at : conversation.groupAtInfolist) {
        // A single TIM_AT_ALL_AT_ME entry sets both flags, just as separate TIM_AT_ME and
        // TIM_AT_ALL entries do together, so both cases reach the combined tip.
        atMe = atMe || at.atType == vendors::im::TIM_AT_ME || at.atType == vendors::im::TIM_AT_ALL_AT_ME;
        atAll = atAll || at.atType == vendors::im::TIM_AT_ALL || at.atType == vendors::im::TIM_AT_ALL_AT_ME;
    }
    const vendors::im::ImKitStrings& strings = vendors::im::ImKitStrings::shared();
    if (atMe && atAll)
        return strings.text("atAllAtMe");
    if (atMe)
        return strings.text("atMe");
    if (atAll)
        return strings.text("atAll");
    return {};
}

std::optional<ui::AttributedString> ConversationListViewModel::getLastDisplayString(
    const V2TIMConversation& conversation) const
{
    std::string text;
    using Registry = vendors::im::ImKitListenerRegistry<ConversationListControllerListener>;
    // The first listener with a non-empty answer wins. An empty answer counts as none, and the
    // next listener is asked.
    for (const auto& listener : Registry::shared().listeners()) {
        if (std::optional<std::string> answer = listener->getConversationDisplayString(conversation);
            answer && !answer->empty()) {
            text = *answer;
            break;
        }
    }
    if (text.empty() && conversation.lastMessage)
        text = MessageDataProvider::shareInstance().getDisplayString(*conversation.lastMessage).value_or("");
    // A mention tip alone makes no line; there must be a text or a draft behind it.
    if (text.empty() && conversation.draftText.empty())
        return std::nullopt;
    ui::AttributedString line(getGroupAtTipString(conversation), ui::Color::systemRedColor());
    if (!conversation.draftText.empty()) {
        line.append(vendors::im::ImKitStrings::shared().text("draft"), ui::Color::systemRedColor());
        line.append(conversation.draftText, ui::Color::systemGrayColor());
    } else {
        line.append(text);
    }
    return line;
}
