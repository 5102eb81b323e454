#pragma once

#include <optional>
#include <string>

// Asks the player to rate the app when the channel server allows it. Keeps
// the installation's first-open time and login count in a property list in
// Documents, hands both to the review-status request five seconds after a
// login or recharge, and makes the store's review request on an allowed
// answer. Main thread.
class TarvoSDKReviewModel {
public:
    static TarvoSDKReviewModel& instance();

    // type is "1" after a login, "2" after a recharge. Returns at once; the
    // request starts five seconds later on the process clock.
    void showTarvoSDKReview(const std::string& type);
    void setTarvoSDKAppFirstOpenTime();
    // Records the time first when missing; nullopt when the file cannot be
    // read back.
    std::optional<std::string> getTarvoSDKAppFirstOpenTime();
    void addTarvoSDKLoginTimes();
    // "0" without a file; nullopt when the file lacks the entry.
    std::optional<std::string> getTarvoSDKLoginTimes();

private:
    TarvoSDKReviewModel() = default;
};
