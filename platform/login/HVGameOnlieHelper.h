#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>

// Tells the platform's real-name service when a verified player starts and
// stops playing, and uploads the online time of the alt account in the game,
// whose answer may end play for the day (status 0) or report the alt account
// banned (status 2). Class methods only, no state: each call reads the user
// record of HVGlobal and the game id of HVConfigure. Main thread; replies
// reach the handler on the main queue.
class HVGameOnlieHelper {
public:
    using StatusHandler = std::function<void(int64_t status)>;

    // The play-start and play-end reports; their outcome is not looked at.
    static void gameLogin();
    static void gameLoginOut();
    // Sends the online-time report for the alt account that entered the game
    // and hands the reply's status to handler (which may be null). Without
    // such an alt account nothing is sent.
    static void gameUploadOnlineTimeWithHander(StatusHandler handler);

    // The status a reply's "status" member stands for: a JSON number, or text
    // holding only an optional sign and digits. Anything else (null, "", "abc",
    // an object) is no status: read as a number it would be 0, which signs the
    // player out.
    static std::optional<int64_t> statusValue(const nlohmann::json& value);
};
