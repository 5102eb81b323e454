#pragma once

#include "tools/standin-server/Service.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace standin {

class AccountBook;

// The prefix of the control endpoint of the channel module.
inline constexpr std::string_view kChannelControlPrefix = "/channel-control/";

// The channel SDK's server: the init request on each candidate base, and the
// activity, notice, update, review-status, channel-id, activation and H5
// timing requests. Paths,
// field names and reply keys come from the plaintext string table (table
// keys as the client uses them); answers come from a scenario:
//
//   {
//     "appSecret": "…",            // the secret signs are checked against
//     "appIds": ["0", "1234"],     // app ids whose bases are served
//     "bases": {"/cs/v1/": {"status": 500}, …},   // init answer per base
//     "init": {…},                 // the init reply of a base with no entry
//     "cpChannel": {…}, "privacy": {…}, "ageTips": {…},  // its blocks, see
//                                  // ChannelInitReply.h
//     "answers": {"TarvoSDKApiGetNotice": {"json": {…}}, …},
//     "signed": {"TarvoSDKApiX": ["TarvoSDKuid", …]}  // more signed requests
//     "users": {"<channel uid>": {…}}  // the login module's users, see
//                                      // ChannelLoginRoutes.cpp
//   }
//
// The login module also knows every account the platform module of the same
// server has handed out (AccountBook.h), with the token it issued.
//
// An answer is {"status": N (200 when absent), "json": value} or {"status":
// N, "body": "raw text"}, either with "headers": {name: value}; an empty
// body is {"body": ""}. A request whose
// sign does not match gets a refusal {success: 0, code: 4001}.
//
// Static pages the SDK's panels open (the age-tips icon and page, the user
// agreement and the privacy policy) are answered to GET under each mount
// prefix; the scenario names them as "pages": {"sub/path": {"file": path
// relative to the scenario file, "type": content type}}.
//
// The control endpoint (mounted at kChannelControlPrefix): GET "requests"
// lists the requests received, decoded; POST "scenario" merges a JSON object
// into the scenario; POST "reset" forgets the requests; POST "paid" with
// {"oderid": id} marks an order paid.
//
// Payment, role, reward-ad and game-box requests (ChannelPayRoutes.cpp) are
// answered from the scenario's "pay" object:
//
//   "pay": {"route": 2, "routeName": "web", "orderCode": 500004,
//           "orderMessage": "…", "payPage": "http://…", "products": {"game.id": "channel.id"},
//           "adZone": "Z100"}
//
// "answers" replaces any of their replies by its path key as above. Orders
// get ids "JH1", "JH2", …; their pay page (GET "pay/page" under the mount
// prefix) holds WeChat, Alipay and plain links and the close message.
class ChannelService final : public Service {
public:
    // The message of the refusal of an order without a positive amount.
    static constexpr const char* kIncompleteOrderMessage = "订单信息不完整";

    // Without a book the service keeps one of its own.
    ChannelService(nlohmann::json strings, nlohmann::json scenario, std::shared_ptr<AccountBook> accounts = nullptr);

    [[nodiscard]] Response handle(const Request& request, std::string_view subPath) override;

    // The path prefixes the module serves: "/<S1 path><app id>/" per app id.
    [[nodiscard]] std::vector<std::string> mountPrefixes() const;

    // Serves body with the content type to GET of the sub-path under each
    // mount prefix. Call before serving.
    void addPage(const std::string& subPath, const std::string& contentType, std::string body);

    // For in-process tests; any thread.
    [[nodiscard]] nlohmann::json receivedRequests() const;
    void mergeScenario(const nlohmann::json& patch);
    // Marks the channel order paid; false for an order never created.
    bool markOrderPaid(const std::string& orderId);

    // The sign the client computes: sorted "key=value" pairs (digit runs by
    // value), joined by "&", followed by the secret, as lower-case hex MD5.
    [[nodiscard]] static std::string signOf(const nlohmann::json& fields, const std::vector<std::string>& names,
        const std::string& secret);

private:
    Response handleChannel(const Request& request, const std::string& path);
    Response handleControl(const Request& request, std::string_view subPath);
    // The login module (ChannelLoginRoutes.cpp): the answer of a login,
    // logout, heartbeat or play-time request; nullopt for other paths.
    [[nodiscard]] std::optional<nlohmann::json> answerLogin(const std::string& path, const nlohmann::json& fields) const;
    // The payment, role, reward-ad and box requests; nullopt for other paths.
    std::optional<Response> handlePayRequest(const Request& request, const std::string& path,
        const nlohmann::json& fields);
    std::string payPageAddress(const Request& request, const std::string& path, const std::string& orderId) const;
    static std::string payPageHtml();
    Response handleInit(const Request& request, const std::string& base, const nlohmann::json& fields);
    bool signIsValid(const std::string& pathKey, const nlohmann::json& fields) const;
    [[nodiscard]] nlohmann::json defaultReply(const std::string& pathKey) const;
    [[nodiscard]] std::string str(const char* key) const;

    const nlohmann::json m_strings;
    const std::shared_ptr<AccountBook> m_accounts;
    mutable std::mutex m_mutex;
    nlohmann::json m_scenario;
    nlohmann::json m_requests = nlohmann::json::array();
    struct Page {
        std::string contentType;
        std::string body;
    };
    std::map<std::string, Page> m_pages;
    // Channel orders made, by id: whether each is paid.
    std::map<std::string, bool> m_orders;
    unsigned m_orderCount = 0;
    unsigned m_adOrderCount = 0;
};

// The signed device fields of the channel requests, as table keys.
extern const std::vector<const char*> kChannelDeviceFields;

// Lower-case hex MD5 of the text's bytes.
[[nodiscard]] std::string md5Hex(const std::string& text);
// A JSON value as text: a string as itself, any other value as its JSON.
[[nodiscard]] std::string jsonText(const nlohmann::json& value);
// A scenario answer ({"status", "json" | "body", "headers"}) as a response.
[[nodiscard]] StringResponse channelAnswer(const Request& request, const nlohmann::json& answer);

// The channel module to mount for --channel-strings and --channel-scenario,
// reading the server's account book; an error text instead when a file
// cannot be read.
struct ChannelServiceResult {
    std::shared_ptr<ChannelService> service;
    std::string error;
};
[[nodiscard]] ChannelServiceResult loadChannelService(const std::string& stringsPath, const std::string& scenarioPath,
    std::shared_ptr<AccountBook> accounts = nullptr);

class Router;
// Mounts the module under each of its prefixes and the control prefix; false
// when a prefix is taken.
[[nodiscard]] bool mountChannelService(Router& router, const std::shared_ptr<ChannelService>& service);

} // namespace standin
