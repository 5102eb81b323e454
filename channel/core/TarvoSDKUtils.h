#pragma once

#include "channel/core/TarvoSDKValues.h"
#include "os/foundation/UrlSession.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {
class Timer;
}
namespace ui {
class ProgressHUD;
class View;
}

// The channel SDK's utility singleton: the login state, the package, app id
// and secret in force, the toasts, the device and app fields of the server
// requests, the advertising and keychain identifiers, the install marker,
// time texts and MD5. Table keys named here are keys of the channel string
// table. Main thread, unless a method says otherwise.
class TarvoSDKUtils {
public:
    using IdfaCallback = std::function<void(const nlohmann::json& result)>;
    // The answer of a POST: the response (none without one), the reply parsed
    // as JSON (none when there is no body, the status is not 2xx, or it does
    // not parse) and the transport or parse error.
    using ResponseHandler = std::function<void(const std::optional<foundation::UrlResponse>& response,
        const std::optional<nlohmann::json>& object, const std::optional<foundation::UrlError>& error)>;
    // The server selection's answer: the selected base and the init reply,
    // or the table text TarvoSDKfailed and none.
    using SelectionBlock = std::function<void(const std::string& result, const std::optional<nlohmann::json>& reply)>;
    using AnswerBlock = std::function<void(const nlohmann::json& answer)>;

    // The process's instance, made on first use with every property empty.
    static TarvoSDKUtils& getSharedInstance();

    TarvoSDKUtils();
    ~TarvoSDKUtils();
    TarvoSDKUtils(const TarvoSDKUtils&) = delete;
    TarvoSDKUtils& operator=(const TarvoSDKUtils&) = delete;

    // Configuration.
    void TarvoSDKSetPackageIdUtils(const nlohmann::json& packageId);
    void TarvoSDKSetNewParamsUtils(const nlohmann::json& packageId, const nlohmann::json& appId, const nlohmann::json& appSecret);
    // The package id in force; when none is set (or it is ""), the Info
    // value "TarvoSDK_GamePackageId" of "TarvoSDKParams", which is then kept.
    std::string getTarvoSDKInfoPlist_PackageId();
    bool getTarvoSDKInfoPlist_Landscape();
    // The channel id of the init answer's cp channel information; "1" before
    // there is one.
    std::string getTarvoSDKCpChannelId();

    // The logged-in user. An absent argument is kept as the text "(null)".
    void setTarvoSDKUserInfo(const std::optional<std::string>& name, const std::optional<std::string>& userId,
        const std::optional<std::string>& password, const std::optional<std::string>& token);
    std::string getTarvoSDKUserId() const { return TarvoSDKUserId; }

    // A toast of the message with the checkmark on the view, gone after 3 s.
    // Callable from any thread: the work runs on the main queue.
    void showTarvoSDKToastMsg(const std::string& message, std::shared_ptr<ui::View> view);
    // A lasting toast whose text ends in a suffix that changes every 0.5 s,
    // until hideTarvoSDKNetAccessToastMsg (or 600 s).
    void showTarvoSDKNetAccessToastMsg(const std::string& message, std::shared_ptr<ui::View> view);
    void hideTarvoSDKNetAccessToastMsg();

    // Finds the advertising identifier, asking for tracking permission when
    // the system is at least minimumVersion, keeps it and calls back once
    // with {code: "0", message: the identifier or the zero text}. The
    // identifier is given only where tracking is allowed. The callback runs
    // before the call returns, or on the main queue once a shown prompt is
    // answered. Without a minimum version no prompt is shown.
    void initTarvoSDKIDFA(const std::optional<std::string>& minimumVersion, IdfaCallback callback);
    // True when the system version is at least the version, compared part by
    // part as numbers.
    bool needRequestTarvoSDKTrackingAuthorization(std::string_view minimumVersion) const;
    std::string getTarvoSDKIdfa() const { return TarvoSDKIdfa; }

    // The keychain identifiers, saved on first use; nullopt when the keychain
    // refuses them.
    std::optional<std::string> getTarvoSDKIdfv();
    std::optional<std::string> getTarvoSDKUUID();
    // The first-install marker in Documents.
    bool checkTarvoSDKInstalled();
    void saveTarvoSDKInstalledFlag();

    // Device and app fields, asked anew at each call.
    std::string getTarvoSDKNetIsp() const;
    std::string getTarvoSDKNetworktype() const;
    std::string getTarvoSDKSystemVersion() const;
    std::string getTarvoSDKMac() const { return ""; }
    std::string getTarvoSDKPhoneUserName() const;
    std::string getTarvoSDKDeviceName() const;
    std::string getTarvoSDKDeviceModel() const;
    std::string getTarvoSDKLocalPhoneModel() const;
    std::optional<std::string> getTarvoSDKBundleId() const;
    std::optional<std::string> getTarvoSDKAppName() const;
    std::optional<std::string> getTarvoSDKAppVersion() const;
    std::optional<std::string> getTarvoSDKAppBuildVersion() const;
    std::string getTarvoSDKVersion() const;
    // The loaded branch's SDK version; nullopt without a branch.
    std::optional<std::string> getTarvoSDKChannelSdkVersion() const;

    // The signed device fields, set in a request's form before its sign.
    void addTarvoSDKSignedDeviceFields(nlohmann::json& form);
    // The client description fields, added after the sign.
    void addTarvoSDKClientFields(nlohmann::json& form);

    // Time texts of the process clock's calendar time, and MD5.
    std::string getTarvoSDKTimestamp() const;
    std::string getTarvoSDKTimeFormate() const;
    int getTarvoSDKTimeDay() const;
    static std::string TarvoSDKMd5(std::string_view text);

    // The server client. Main thread unless said otherwise.
    //
    // Selects the channel server: the init request goes to the candidates in
    // turn, each sent once the one before failed; the first that answers sets
    // TarvoSDKDomain and ymResTarvoSDKDic. When none does, TarvoSDKDomain
    // falls back to the first base without app id. The block runs on the
    // main queue.
    void initTarvoSDKRealYM(SelectionBlock block);
    // The two candidate bases for the Info app id (see the selection).
    std::vector<std::string> tarvoSDKServerCandidates() const;
    std::string getTarvoSDKEnableUrl() const { return TarvoSDKDomain; }
    // The form-encoded POST of the fields to the path, resolved against
    // TarvoSDKDomain (an absolute URL stays as it is). With showProgress, a
    // progress HUD covers the branch's current view (when there is one) until
    // the handler has run. The handler runs on the main queue.
    void sendTarvoSDKHttpRequest(const nlohmann::json& params, const std::string& path, ResponseHandler handler,
        bool showProgress);
    void doTarvoSDKPostAction(const nlohmann::json& params, const std::string& path, ResponseHandler handler,
        bool showProgress)
    {
        sendTarvoSDKHttpRequest(params, path, std::move(handler), showProgress);
    }
    // Ad attribution. Each report is a query text in a fixed order, sent as
    // Base64 with a SHA-256 sign over the Base64 and the ad secret; outcomes
    // are ignored. Query values have "%", "&", "=", "+" and "#" escaped, so
    // no value can add or split a field. Main thread.
    void sendTarvoSDKAdHttpRequestToUrl(const nlohmann::json& params, const std::string& url, ResponseHandler handler,
        bool showProgress);
    // The Info package id plus 2000; a missing or non-numeric id counts as 0.
    std::string getTarvoSDKADGid();
    // The install report, once the search-ads token is in (from system 14.3).
    void doTarvoSDKNewAdInstall();
    // The activation report, once per installation: until the server accepts
    // one, each call sends it again with a new install report.
    void postTarvoSDKActiveData();
    // The H5 landing page's timings; the reply is ignored.
    void postTarvoSDKHFiveData(const std::string& clickId, const std::string& beginTime, const std::string& jumpTime,
        const std::string& endTime);
    void doTarvoSDKNewAdRegister(const std::string& userId);
    void doTarvoSDKNewAdRoleLogin(const std::string& userId, const std::string& roleId, const std::string& serverId);
    void doTarvoSDKNewAdRoleLevelUp(const std::string& userId, const std::string& roleId, const std::string& serverId,
        const std::string& level);
    void doTarvoSDKSendAdInfo(const std::string& data, const std::string& sign);
    // Sends the query as an attribution report.
    void sendTarvoSDKAdQuery(const std::string& query);
    // A query value with the five characters that carry meaning escaped.
    static std::string escapeTarvoSDKAdValue(std::string_view value);
    // The form body: "key=value" pairs joined with "&", in key order. Keys
    // keep letters, digits, "-._~[]" and values "-._~"; every other byte is
    // written as %XX. Objects and arrays are sent as compact JSON.
    static std::string encodeTarvoSDKHttpParams(const nlohmann::json& params);
    // The app secret, taken from the Info value "TarvoSDK_AppSecret" when none
    // is set; without one, a toast tells the player and nullopt comes back.
    // Any thread (the toast goes through the main queue).
    std::optional<std::string> getTarvoSDKSecret();

    // The notice, update, review-status and channel-id requests. Handlers and
    // blocks run on the main queue.
    void requestTarvoSDKNotice(ResponseHandler handler);
    void doTarvoSDKCheckUpdate(AnswerBlock block);
    void doTarvoSDKGetReviewStatus(const std::string& type, const std::string& loginNum, const std::string& activeTime,
        AnswerBlock block);
    void requestTarvoSDKServerStatus(AnswerBlock block);
    // True for none, JSON null and a value of length 0.
    static bool checkTarvoSDKIsNull(const nlohmann::json* object);
    // Makes the transcript and the logs mask the sign and token fields.
    static void registerTarvoSDKSecretNames();
    // Stores the sign of the fields present now under the sign's name.
    static void signTarvoSDKParams(nlohmann::json& params);
    // The bundle, app and SDK fields that follow the sign of the notice and
    // channel-id requests.
    void addTarvoSDKAppFields(nlohmann::json& form);

    // Orders. The chain: payment route, order creation (whose limit codes
    // show alerts on the branch's current controller and may ask the branch
    // for real-name registration), product mapping. The block gets a
    // two-entry failure {code, message} or the seven-entry order result, at
    // most once, on the main queue; some limits end the chain unanswered.
    void doTarvoSDKCreateOder(const nlohmann::json& purchase, AnswerBlock block);
    void getTarvoSDKAibbeTarvoSDKCar(ResponseHandler handler);
    // The product mapping of the chain and its final answer.
    void TarvoSDKContinueRegcharg(const nlohmann::json& orderReply, const nlohmann::json& purchase,
        const nlohmann::json& routeData, AnswerBlock block);
    // The order's state: {code, message} (message under TarvoSDKmessage),
    // code "0" when the order is paid.
    void doTarvoSDKCheckFunctionSuccess(const std::string& orderId, AnswerBlock block);
    // One signed role report on the event kind's path; an unknown kind sends
    // nothing. Role logins and level-ups notify ad attribution first.
    void postTarvoSDKGameData(const std::string& kind, const nlohmann::json& role);

    // Lifecycle: the heartbeat runs only while the app is active.
    void applicationDidBecomeActive();
    void applicationWillResignActive();

    // Login verification: access token, real-name information, user
    // information and allow-login, each request started from the answer
    // before. The block is called at most once, on the main queue, with the
    // nine-entry login result or a {code, message} failure; a user sent to
    // real-name registration, an unanswered minor's dialog and a failed
    // play-time query leave it uncalled, and so does a logout or another
    // login that comes before the answer.
    void getTarvoSDKLoginInfo(const nlohmann::json& channel, AnswerBlock result);
    void getTarvoSDKLoginAccessToken(const nlohmann::json& channel, ResponseHandler handler);
    // The block gets the whole reply, or a {code, message} failure.
    void getTarvoSDKShiMingInfo(const std::string& userId, AnswerBlock smCb);
    void checkTarvoSDKUserAccess(const nlohmann::json& userInfo, const nlohmann::json& tokenDic,
        AnswerBlock loginCallback, const nlohmann::json& smDic);
    // The one-line JSON object of the channel user's uid, name, token and
    // device id, in that order; an absent value is the text "(null)".
    static std::string tarvoSDKChannelExtends(const nlohmann::json& channel);
    // The login result built from the user information.
    nlohmann::json tarvoSDKLoginResult(const nlohmann::json& userInfo) const;

    // Heartbeats. Marks them as wanted and starts the task when there is
    // none. The task is a chain of main-queue timers: a heartbeat at once,
    // then after each 300 s pause the play-time report when it is due and
    // the next heartbeat; while heartbeats are off it looks again every
    // second. It lives for the process.
    void sendTarvoSDKHeartData();
    // The play-time query of the login's minor gate (with the type field and
    // the progress HUD) and the task's play-time report.
    void sendTarvoSDKPlayTimeQuery(const std::string& userId, ResponseHandler handler);
    void sendTarvoSDKPlayTimeReport();
    // Posts the play-time stop alert for the answer's data to the main queue.
    // Its confirmation stops heartbeats and posts the logout notification.
    void showTarvoSDKPlayTimeStop(const nlohmann::json& data);
    // Tests only: ends the task so the next login starts a new one.
    void resetTarvoSDKHeartTaskForTesting();
    // Tests only: answers still on their way (a server selection, a login
    // step) are dropped when they arrive, so none reaches a later test.
    void dropTarvoSDKPendingAnswersForTesting()
    {
        m_alive = std::make_shared<int>(0);
        m_loginGeneration = std::make_shared<int>(0);
    }

    // The server logout; ends the login generation in force (an answer of a
    // verification still under way is dropped) and stops heartbeats first.
    // The block gets {code, message} once, on the main queue.
    void doTarvoSDKLogout(AnswerBlock block);
    // Exchanges the stored login result for a new access token under the
    // package id in force; the block is called at most once, on the main
    // queue, and not at all after a logout or another login.
    void doInsideTarvoSDKLoginUtils(AnswerBlock block);

    // Tests only: called on the calling thread with the URL of every request
    // that sendTarvoSDKHttpRequest starts.
    using RequestHook = std::function<void(const std::string& url)>;
    static void setTarvoSDKRequestHookForTesting(RequestHook hook);

    // Properties, as the server calls and the heartbeat read and write them.
    std::string TarvoSDKDomain;
    std::string TarvoSDKIdfa;
    std::string TarvoSDKUserName;
    std::string TarvoSDKUserId;
    std::string TarvoSDKPassWord;
    std::string TarvoSDKToken;
    nlohmann::json TarvoSDKUserInfoDic;
    nlohmann::json ymResTarvoSDKDic;
    std::string TarvoSDKPackageID;
    std::string TarvoSDKAppID;
    std::string AppSecretTarvoSDK;
    std::shared_ptr<ui::ProgressHUD> processTarvoSDK;
    // The heartbeat task's pending step; set by the first accepted login,
    // its presence means the task exists.
    std::shared_ptr<foundation::Timer> heartQueueTarvoSDK;
    bool isTarvoSDKHearting = false;
    bool isTarvoSDKShiMing = false;
    bool isTarvoSDKChengNian = false;
    std::string wcnTarvoSDKMessage;
    bool needSendTarvoSDKPlayTime = false;

private:
    // Replaces the login generation and returns the new one, which the steps
    // of a login hold weakly.
    std::weak_ptr<int> beginTarvoSDKLoginGeneration();
    void loginStepRealName(const nlohmann::json& tokenReply, AnswerBlock result);
    void loginStepUserInfo(const nlohmann::json& tokenReply, const nlohmann::json& realName, AnswerBlock result);
    void showTarvoSDKMinorGate(const std::string& userId, const nlohmann::json& loginResult, AnswerBlock result);
    void finishInsideLogin(const nlohmann::json& data, AnswerBlock block);
    // The play-time answer of a login's gate: allowed play answers the login
    // and starts heartbeats, forbidden play shows the stop.
    void answerTarvoSDKPlayTimeGate(const std::optional<nlohmann::json>& reply, const nlohmann::json& loginResult,
        const AnswerBlock& result);
    void heartTaskCheck();
    void heartTaskAfterPause();
    void scheduleHeartStep(std::chrono::seconds delay, void (TarvoSDKUtils::*step)());
    // Step 2 of the order chain, after an accepted payment route.
    void createTarvoSDKOrder(const nlohmann::json& purchase, const nlohmann::json& routeData, AnswerBlock block);
    void prepareToastHUD(ui::View& view, const std::string& message);
    void stopLastingToast();
    std::optional<std::string> keychainIdentifier(const char* key, const std::function<std::optional<std::string>()>& make);
    std::optional<std::string> installMarkerPath();

    // The lasting toast's timers: its 600 s end and its suffix beat.
    std::shared_ptr<foundation::Timer> m_lastingHideTimer;
    std::shared_ptr<foundation::Timer> m_suffixTimer;
    // Blocks posted to the main queue hold it weakly and do nothing once this
    // object is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    // The login in force. Each verification and each inside login begins a
    // new generation and a logout ends it; the steps of a login hold theirs
    // weakly and stop once it was replaced, so an answer that arrives after a
    // logout, or after another login began, neither reaches the game nor
    // stores its user or starts heartbeats.
    std::shared_ptr<int> m_loginGeneration = std::make_shared<int>(0);
};
