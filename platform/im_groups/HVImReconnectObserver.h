#pragma once

#include "os/foundation/NotificationCenter.h"

#include <functional>
#include <memory>

// Tells a group page when the IM connection is back after it was lost: the
// IM entry's connection notification naming a connected link after one that
// named a link connecting or failed. What changed meanwhile (groups
// dismissed, left or muted, members gone) reached no listener, so the page
// reads it again. A page made while the link is away hears its return too,
// as what it asked for at once failed. Observes from construction to
// destruction. Main thread.
class HVImReconnectObserver {
public:
    explicit HVImReconnectObserver(std::function<void()> reconnected);
    ~HVImReconnectObserver();
    HVImReconnectObserver(const HVImReconnectObserver&) = delete;
    HVImReconnectObserver& operator=(const HVImReconnectObserver&) = delete;

private:
    foundation::ObserverToken m_token;
};
