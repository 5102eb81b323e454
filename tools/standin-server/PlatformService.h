#pragma once

#include "tools/standin-server/PlatformChatToolsModel.h"
#include "tools/standin-server/PlatformClaimsModel.h"
#include "tools/standin-server/PlatformCipher.h"
#include "tools/standin-server/PlatformGameRecords.h"
#include "tools/standin-server/PlatformTouchModel.h"
#include "tools/standin-server/PlatformVoiceModel.h"
#include "tools/standin-server/PlatformLoginModel.h"
#include "tools/standin-server/Service.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace standin {

class AccountBook;
class Router;

// Where the platform API is mounted, and its part of the control endpoint
// beside the channel module's.
inline constexpr std::string_view kPlatformPrefix = "/sdk/";
inline constexpr std::string_view kPlatformControlPrefix = "/channel-control/platform/";

// The game platform's API. Every path takes a POST in one form: sealed JSON
// (Base64 of AES-CBC, with the header "encode: 1") or a plain "key=value&"
// form (without "encode"). A request in the wrong form, without one of the
// headers "OS", "model", "Sdk-Version", "Game-Version" and "Device_OS", or
// with a body that does not decode gets 400; an unknown path 404.
//
// Answers come from a scenario:
//
//   {"replies": {"v1/Toolbox/setting": [
//       {"match": {"gameId": "123"}, "json": {"code": 200, …}},
//       {"status": 500, "delayMs": 3000, "raw": "text as sent"}, …]}}
//
// A path's replies are given in order, one per request, the last one
// repeating; a reply with "match" is skipped unless each of its parameters
// equals the request's (compared as text), and a reply with "keep": true
// answers without moving on, so that kept replies answer every matching
// request. "json" is sealed into one JSON
// string on an encrypted path and sent as it is on a form path; "raw" goes
// out unchanged on either. "status" defaults to 200; "delayMs" holds the
// answer back without stalling the server. A path without a fitting reply
// gets {"code": 200, "msg": "成功", "data": {}}, unless the scenario's "login"
// section sets up accounts (PlatformLoginModel): then the login, SMS,
// registration, admin and real-name paths it serves answer from them; or,
// with accounts, the scenario's "welfare" section keeps what the players
// claim (vouchers, gift packs, discount coupons; PlatformClaimsModel.h) and
// which coupons their orders used; or the game records (PlatformGameRecords.h) keep something for it: the update
// check, game info, channel id, orders and role uploads; or the scenario's
// "touchTools" section sets up the touch tools' settings and feedback
// (PlatformTouchModel.h); or the chat tools serve the scenario's red packets
// and push system notices to the IM service (PlatformChatToolsModel.h); or
// the scenario's "voice" section keeps the voice rooms, their permissions
// and creations (PlatformVoiceModel.h). GET
// "v1/Agreement/…?type=…" answers the agreement page of the type; GET
// "advert/picture.png" and "advert/close.png" the advert's pictures
// (AdvertPictures.h). A reply's texts may name the stand-in's own address as
// "{host}": it becomes the request's Host, so a scenario can point the
// client at pictures served here whatever port it listens on.
//
// The login model issues the alt accounts of the users it hands out into the
// account book (AccountBook.h), which the channel module of the same server
// reads; a scenario loaded later keeps the book.
//
// GET "h5pay/wechat?tradeNo=…" is WeChat's H5 pay page for an order placed
// here (PlatformGameRecords.h); it checks the Referer against the web
// domain and is listed among the requests as {"path": "h5pay/wechat",
// "target" (as sent), "referer"}.
//
// The platform's web pages (PlatformWebPages.h) are answered under their
// own prefixes and the site's pictures under "pages/"; they and the
// agreement pages are listed among the requests as {"path", "target",
// "userAgent"} (its escaped text decoded), so a test sees what the page's
// browser sent and which pictures it chose.
//
// The control endpoint (kPlatformControlPrefix): GET "requests" lists the
// requests received, decoded; POST "scenario" loads a new scenario (the
// order of replies starts again); POST "reset" forgets the requests; GET
// "orders" lists the orders by trade number; POST "order-paid" with
// {"tradeNo"} marks that order paid (payStatus 1) and uses the coupon it
// holds, 404 when unknown, 409 when the order was closed (a later order took
// its coupon over).
class PlatformService final : public Service {
public:
    // Without a book the service keeps one of its own.
    PlatformService(nlohmann::json scenario, PlatformCipher cipher, std::shared_ptr<AccountBook> accounts = nullptr);

    [[nodiscard]] Response handle(const Request& request, std::string_view subPath) override;
    // A request to the control endpoint; subPath follows its prefix.
    [[nodiscard]] Response handleControl(const Request& request, std::string_view subPath);
    // A request for a web page or picture of the platform's site; path is
    // the full request path.
    [[nodiscard]] Response answerWebPage(const Request& request, const std::string& path);

    // For in-process tests; any thread. Each request is {"path", "encrypted",
    // "headers": {the five, with "encode" when sent}, "parameters" (decoded,
    // in the order sent), "body" (as received)}.
    [[nodiscard]] nlohmann::ordered_json receivedRequests() const;
    void loadScenario(nlohmann::json scenario);
    // The roles the game uploaded (PlatformGameRecords::roles). Any thread.
    [[nodiscard]] nlohmann::json uploadedRoles() const;
    // The orders by trade number (PlatformGameRecords::orders). Any thread.
    [[nodiscard]] nlohmann::json orders() const;
    // The voice rooms held, newest first (PlatformVoiceModel::rooms). Any
    // thread.
    [[nodiscard]] nlohmann::json voiceRooms() const;
    // Marks the order paid as the control operation does; false when
    // unknown or closed. Any thread.
    bool markOrderPaid(const std::string& tradeNo);
    // The platform's web domain, to which WeChat's H5 page is bound
    // (settings "platform.webDomain"); none refuses every H5 request.
    void setWebDomain(std::string domain);
    // How system notices reach the IM service's groups; kept across
    // scenarios. Call before serving.
    void setGroupCustomDataPush(PlatformChatToolsModel::GroupCustomDataPush push);
    // The IM service whose groups the chat tools' group paths read and
    // create; kept across scenarios. Call before serving.
    void setImService(std::shared_ptr<ImService> service);
    // Keeps what the login model issues (PlatformLoginModel::issuedState)
    // in the state file at path: reads what an earlier server kept there,
    // writes it back at once, and writes again whenever a request or a
    // control operation changes it; a scenario loaded later starts with it
    // too. An error text when the file cannot be read or written (nothing
    // is kept then); empty on success. Call before serving.
    [[nodiscard]] std::string keepIssuedStateIn(const std::string& path);

private:
    Response handleApi(const Request& request, std::string_view path);
    // The reply for the request, advancing the path's place in its list.
    nlohmann::json nextReply(const std::string& path, const nlohmann::ordered_json& parameters,
        const std::string& host);
    Response answer(const Request& request, const nlohmann::json& reply, bool encrypted) const;
    // How orders reach the players' balances and coupons; empty without
    // accounts (or claims).
    PlatformGameRecords::BalanceSpender balanceSpender();
    PlatformGameRecords::CouponKeeper couponKeeper();
    // Marks the order paid; takes the lock.
    PlatformGameRecords::Payment payOrder(const std::string& tradeNo);
    Response answerAgreement(const Request& request, std::string_view subPath);
    // Lists a page or picture request as {"path", "target", "userAgent"}.
    void recordPageRequest(const Request& request, const std::string& path);
    Response pageResponse(const Request& request, const char* contentType, std::string body) const;
    Response answerAdvertPicture(const Request& request, std::string_view name) const;
    Response answerWeChatH5(const Request& request);
    // Under the lock: writes the login model's issued state to the state
    // file when it changed since the last write.
    void saveIssuedState();

    const PlatformCipher m_cipher;
    const std::shared_ptr<AccountBook> m_accounts;
    mutable std::mutex m_mutex;
    nlohmann::json m_scenario;
    std::optional<PlatformLoginModel> m_loginModel;
    PlatformGameRecords m_records { m_scenario };
    PlatformClaimsModel m_claimsModel { m_scenario };
    PlatformTouchModel m_touchModel { m_scenario };
    PlatformChatToolsModel m_chatToolsModel { m_scenario };
    PlatformVoiceModel m_voiceModel { m_scenario };
    PlatformChatToolsModel::GroupCustomDataPush m_groupPush;
    std::shared_ptr<ImService> m_imService;
    std::map<std::string, size_t> m_places;
    std::string m_webDomain;
    nlohmann::ordered_json m_requests = nlohmann::ordered_json::array();
    // The state file (empty: none) and what it holds.
    std::string m_statePath;
    nlohmann::json m_issuedState = nlohmann::json::object();
};

// The module for --platform-scenario, with the key and IV from the settings
// file (its "platform.apiKey" and "platform.apiIv") and the server's account
// book; an error text instead when a file cannot be read or holds no usable
// key.
struct PlatformServiceResult {
    std::shared_ptr<PlatformService> service;
    std::string error;
};
[[nodiscard]] PlatformServiceResult loadPlatformService(const std::string& scenarioPath,
    const std::string& settingsPath, std::shared_ptr<AccountBook> accounts = nullptr);

// Mounts the module under kPlatformPrefix and kPlatformControlPrefix; false
// when a prefix is taken.
[[nodiscard]] bool mountPlatformService(Router& router, const std::shared_ptr<PlatformService>& service);

} // namespace standin
