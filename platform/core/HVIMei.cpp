#include "platform/core/HVIMei.h"

#include "os/foundation/Crypto.h"
#include "os/foundation/Device.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Tracking.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The identifier when it has any digit other than zero, else "" (the
// all-zero identifier of a device that hides it).
std::string usableIdentifier(const std::string& identifier)
{
    std::string digits = identifier;
    digits.erase(std::remove_if(digits.begin(), digits.end(), [](char c) { return c == '-' || c == '0'; }),
        digits.end());
    return digits.empty() ? std::string() : identifier;
}

// Systems before 14 had no prompt, only the "limit ad tracking" switch.
bool hasTrackingPrompt()
{
    const std::string version = foundation::Device::current().systemVersion();
    return std::atoi(version.c_str()) >= 14;
}

} // namespace

std::string HVIMei::UUID()
{
    return foundation::makeUuid().value_or("");
}

void HVIMei::getIDFAStringCompletionHandler(std::function<void(const std::string& idfa)> completion)
{
    foundation::Tracking& tracking = foundation::Tracking::shared();
    if (!hasTrackingPrompt()) {
        const std::string idfa
            = tracking.isAdvertisingTrackingEnabled() ? usableIdentifier(tracking.advertisingIdentifier()) : "";
        foundation::RunLoop::main().post([completion, idfa] {
            if (completion)
                completion(idfa);
        });
        return;
    }
    // The tracking stand-in answers on the main run loop, so the device id
    // is stored and reported there rather than on a queue of the system's.
    tracking.requestTrackingAuthorization([completion](foundation::TrackingAuthorizationStatus status) {
        const std::string idfa = status == foundation::TrackingAuthorizationStatus::Authorized
            ? usableIdentifier(foundation::Tracking::shared().advertisingIdentifier())
            : std::string();
        if (completion)
            completion(idfa);
    });
}
