/*
 * Holds what a message row needs whatever its kind: the layout for its side of the chat, its
 * height, and an avatar URL that can be observed. Subclasses supply contentSize, and heightOfWidth
 * builds the row's height from it.
 */
#include "vendors/im/kit/MessageCellData.h"

#include <algorithm>
#include <vector>

namespace vendors::im {

MessageCellLayout MessageCellLayout::forDirection(int32_t direction)
{
    MessageCellLayout layout;
    layout.avatarSize = { 40, 40 };
    if (direction == MsgDirectionIncoming) {
        layout.avatarInsets = { 3, 8, 1, 0 };
        layout.messageInsets = { 3, 8, 17, 0 };
        layout.bubbleInsets = { 12, 16, 12, 12 };
    } else {
        layout.avatarInsets = { 3, 0, 1, 8 };
        layout.messageInsets = { 3, 0, 17, 8 };
        layout.bubbleInsets = { 12, 12, 12, 16 };
    }
    return layout;
}

// The parameter hides the member, so `this->direction` passes on the normalised value: anything
// but incoming counts as outgoing. It relies on direction being declared before cellLayout.
MessageCellData::MessageCellData(int32_t direction)
    : direction(direction == MsgDirectionIncoming ? MsgDirectionIncoming : MsgDirectionOutgoing)
    , cellLayout(MessageCellLayout::forDirection(this->direction))
{
}

MessageCellData::~MessageCellData() = default;

// The width is ignored here. Without a name or body the avatar decides, 3 + 40 + 1 = 44; a 60 high
// body with a name gives 3 + 20 + 60 + 17 = 100.
double MessageCellData::heightOfWidth(double) const
{
    const double nameHeight = showName ? kNameHeight : 0;
    const double body = cellLayout.messageInsets.top + nameHeight + contentSize().height + cellLayout.messageInsets.bottom;
    const double avatar = cellLayout.avatarInsets.top + cellLayout.avatarSize.height + cellLayout.avatarInsets.bottom;
    return std::max(body, avatar);
}

void MessageCellData::setAvatarUrl(const std::string& url)
{
    m_avatarUrl = url;
    // An observer may remove itself (or another) while being told.
    std::vector<AvatarUrlObserver> observers;
    for (const auto& [id, observer] : m_avatarUrlObservers)
        observers.push_back(observer);
    // Runs over the copies, so an observer removed during this round is still called once more.
    // Setting an equal URL notifies too.
    for (const auto& observer : observers)
        observer(url);
}

uint64_t MessageCellData::addAvatarUrlObserver(AvatarUrlObserver observer)
{
    // Ids count up from 1 and are not reused after a removal. The new observer is not called with
    // the current URL.
    const uint64_t id = m_nextObserverId++;
    m_avatarUrlObservers.emplace(id, std::move(observer));
    return id;
}

void MessageCellData::removeAvatarUrlObserver(uint64_t id)
{
    m_avatarUrlObservers.erase(id);
}

} // namespace vendors::im
