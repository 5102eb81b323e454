#include "platform/im_groups/HVImReconnectObserver.h"

#include "platform/im_chat/ImKitEntry.h"

#include <any>
#include <cstdint>

namespace {

// The connection states the IM entry posts.
constexpr int32_t kConnected = 0;

} // namespace

HVImReconnectObserver::HVImReconnectObserver(std::function<void()> reconnected)
{
    // Whether the link was away since it was last connected. A page made
    // while it is away starts so: what it asked for at once failed or never
    // went, and the link's return is when it can ask again.
    auto away = std::make_shared<bool>(ImKitEntry::sharedInstance().linkAway());
    m_token = foundation::NotificationCenter::defaultCenter().addObserver(ImKitNotification_TIMConnListener,
        [away, reconnected = std::move(reconnected)](const foundation::Notification& notification) {
            const auto* state = std::any_cast<int32_t>(&notification.object);
            if (!state)
                return;
            if (*state != kConnected) {
                *away = true;
                return;
            }
            if (!*away)
                return;
            *away = false;
            reconnected();
        });
}

HVImReconnectObserver::~HVImReconnectObserver()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(m_token);
}
