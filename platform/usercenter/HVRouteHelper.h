#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Whether a screen of the companion game-box app needs the player to be
// logged in to the app ("needLogin" of the link).
enum class HVGameBoxLogin { NotNeeded, Needed };

// Routes into the platform's companion game-box app: opens one of its screens
// by deep link, tells whether it is installed, offers to install it and opens
// its download link. Class methods only, no state. Main thread.
class HVRouteHelper {
public:
    // The app's sections ("coulmn" of the link).
    static constexpr int64_t kColumnGame = 0;
    static constexpr int64_t kColumnGroup = 1;
    static constexpr int64_t kColumnTrade = 2;
    static constexpr int64_t kColumnPersonal = 4;

    // Opens the screen `vcName` of the column with the params (compact JSON;
    // none leaves the field out). A missing app gives the install prompt and
    // opens nothing; a link the system cannot open gives "暂不支持此功能！".
    static void jumpRouteCoulmn(int64_t coulmn, const std::optional<std::string>& vcName,
        const std::optional<nlohmann::ordered_json>& params = std::nullopt,
        HVGameBoxLogin needLogin = HVGameBoxLogin::NotNeeded);
    // The link jumpRouteCoulmn opens, percent-encoded. A missing screen
    // name reads "(null)", as the app expects.
    static std::string routeUrl(int64_t coulmn, const std::optional<std::string>& vcName,
        const std::optional<nlohmann::ordered_json>& params, HVGameBoxLogin needLogin);

    // The app counts as installed when the system can open its scheme.
    static bool isInstallGameBox();
    // The same; when it is missing, also shows the install prompt with the
    // message.
    static bool isInstallGameBoxWithAlertMessage(const std::string& message);
    // "提示" with the message, "暂不下载" (closes) and "立即下载" (closes, then
    // downloadGameBox), on the top visible window.
    static void showInstallGameBoxAlertWithMessage(const std::string& message);
    // Asks the platform ("v1/Toolbox/downBox") for the app's download link
    // and opens it (openDownloadLink).
    static void downloadGameBox();
    // Offers the month-card membership to a player who claimed a gift pack
    // reserved for members, then opens the privilege screen (a member) or
    // the month-card screen.
    static void jumpMonthCardPage();

    // The one way a download link ("downUrl" of the platform's replies) is
    // turned into the address to open: an enterprise install link
    // ("itms-services://") as it came, a web link with the device model
    // added to its query ("deviceModel="), any other link as it came; each
    // percent-encoded for a URL query, keeping escapes already in it.
    static std::string downloadLinkWithURL(const std::string& downUrl);
    // Opens a download link: a web link in the in-app browser over the
    // panel, any other through the system.
    static void openDownloadLink(const std::string& downUrl);

    // The app's identifier of one of its screens that the SDK opens, from
    // the setting "platform.gameBoxScreens" (target name → identifier):
    // "giftList", "discountCouponList", "voucherList", "tradeList",
    // "momentVideo", "tradeDetail", "joinGroup", "chooseGame", "feedback",
    // "accountCancellation", "privilege", "monthCard". None when unset.
    static std::optional<std::string> gameBoxScreen(std::string_view target);
};
