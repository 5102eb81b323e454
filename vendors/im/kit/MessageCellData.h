#pragma once

#include "vendors/im/V2TIMTypes.h"

#include "os/ui/Color.h"
#include "os/ui/Font.h"
#include "os/ui/Geometry.h"
#include "os/ui/Image.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vendors::im {

// Which side of the chat a message row stands on.
enum MsgDirection : int32_t {
    MsgDirectionIncoming = 0,
    MsgDirectionOutgoing = 1,
};

// Where a shown message stands: a new row, being sent (the indicator shows
// only from MsgStatus_Sending_2 on, once the list's delay passed), sent, or
// failed.
enum MsgStatus : int32_t {
    MsgStatus_Init = 0,
    MsgStatus_Sending = 1,
    MsgStatus_Sending_2 = 2,
    MsgStatus_Succ = 3,
    MsgStatus_Fail = 4,
};

// Where the parts of a message row sit, in plain points: the avatar's size
// and its distance from the row's edges, the distance of the message body
// from the avatar and the row, and of the bubble's content from the bubble.
struct MessageCellLayout {
    ui::Size avatarSize { 40, 40 };
    ui::EdgeInsets avatarInsets;
    ui::EdgeInsets messageInsets;
    ui::EdgeInsets bubbleInsets;

    // The kit's layout of a row of that direction.
    static MessageCellLayout forDirection(int32_t direction);
};

// The data of one message row of the chat list: the base of every kind of
// message the list shows. The message data provider makes it from an IM
// message; the list's cell shows it. Main thread.
class MessageCellData {
public:
    // The height of the name line above the body while names show.
    static constexpr double kNameHeight = 20;

    explicit MessageCellData(int32_t direction);
    virtual ~MessageCellData();
    MessageCellData(const MessageCellData&) = delete;
    MessageCellData& operator=(const MessageCellData&) = delete;

    // The size of the message body the cell reserves beside the avatar;
    // kinds with a body answer their own.
    virtual ui::Size contentSize() const { return {}; }
    // The row's height in a list of that width: the taller of the avatar
    // with its insets and the body with its insets and the name line.
    virtual double heightOfWidth(double width) const;

    // The avatar URL; a cell that shows the data follows every change.
    const std::string& avatarUrl() const { return m_avatarUrl; }
    void setAvatarUrl(const std::string& url);
    // Observers of the avatar URL, told each later value; the id removes
    // one again.
    using AvatarUrlObserver = std::function<void(const std::string& url)>;
    uint64_t addAvatarUrlObserver(AvatarUrlObserver observer);
    void removeAvatarUrlObserver(uint64_t id);

    // 0 incoming, 1 outgoing.
    int32_t direction = MsgDirectionIncoming;
    MsgStatus status = MsgStatus_Init;
    // The IM message shown; shared with the list, which updates it.
    std::shared_ptr<V2TIMMessage> innerMessage;
    std::string msgID;
    // The sender's IM user id.
    std::string identifier;
    // The sender's display name.
    std::string name;
    // The avatar shown at once and while the URL loads.
    std::shared_ptr<const ui::Image> avatarImage;
    bool showName = false;
    bool showReadReceipt = false;
    // Multi-select: whether the row shows its check box, and whether it is
    // ticked.
    bool showCheckBox = false;
    bool selected = false;
    ui::Font nameFont = ui::Font::systemFont(12);
    ui::Color nameColor = ui::Color { 0.55, 0.55, 0.58, 1 };
    // The identifier of the cell kind that shows it.
    std::string reuseId;
    MessageCellLayout cellLayout;

private:
    std::string m_avatarUrl;
    std::map<uint64_t, AvatarUrlObserver> m_avatarUrlObservers;
    uint64_t m_nextObserverId = 1;
};

} // namespace vendors::im
