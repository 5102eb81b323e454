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
    // Whether the link was seen away since it was last connected; the first
    // connection of a page that starts offline counts as a return too.
    auto away = std::make_shared<bool>(false);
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
