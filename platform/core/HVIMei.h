#pragma once

#include <functional>
#include <string>

// UUIDs and the advertising identifier, as the SDK's string category gives
// them. Class methods only; main thread.
class HVIMei {
public:
    // A new random UUID, upper-case hex with dashes.
    static std::string UUID();
    // Asks for tracking permission and hands the block the advertising
    // identifier (dashes included), or "" when tracking is not allowed or the
    // identifier is all zeros. The block runs on the main queue.
    static void getIDFAStringCompletionHandler(std::function<void(const std::string& idfa)> completion);
};
