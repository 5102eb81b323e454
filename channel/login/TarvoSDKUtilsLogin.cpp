// The login verification of TarvoSDKUtils: four signed requests, each
// started from the answer before (access token, real-name information, user
// information, allow-login), the anti-addiction state they record and the
// minor's gate before a minor may play.

#include "channel/core/TarvoSDKBranch.h"
#include "channel/core/TarvoSDKReply.h"
#include "channel/core/TarvoSDKStatus.h"
#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKTopController.h"
#include "channel/core/TarvoSDKUtils.h"
#include "channel/dialogs/TarvoSDKAlterDialog.h"
#include "channel/startup/TarvoSDKData.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"

namespace {

// Codes of the failures the chain hands back.
constexpr const char* kNoJsonCode = "-1000";
constexpr long long kToastRefusalCode = 500107;

std::string errorText(const foundation::UrlError& error)
{
    return "Error Domain code=" + std::to_string(error.code) + " \"" + error.message + "\"";
}

// Returns a reference into the reply, or to one shared empty object when the data is missing or no
// object, so members can be looked up without a check. The reply has to outlive the reference, so
// a temporary must not be passed if the result is kept.
const nlohmann::json& dataOf(const nlohmann::json& reply)
{
    static const nlohmann::json empty = nlohmann::json::object();
    const nlohmann::json* data = tarvoSDKMember(reply, "TarvoSDKdata");
    return data && data->is_object() ? *data : empty;
}

std::optional<std::string> textIfPresent(const nlohmann::json& object, const char* tableKey)
{
    const nlohmann::json* value = tarvoSDKMember(object, tableKey);
    if (!value || value->is_null())
        return std::nullopt;
    return tarvoSDKTextForm(value);
}

nlohmann::json failure(const std::string& code, const std::string& message)
{
    return tarvoSDKCodeAnswer(code, message);
}

} // namespace

// Written by hand so that the four entries keep the order of the list, where a JSON object would
// sort them by key. An entry the channel lacks is still written, with what tarvoSDKTextForm gives
// for a null pointer. Each value goes out as a JSON string: a"b becomes "a\"b".
std::string TarvoSDKUtils::tarvoSDKChannelExtends(const nlohmann::json& channel)
{
    // Written with JSON escaping, so that a quote or a backslash in a name
    // cannot break the object; ordinary values come out as they are.
    std::string text = "{";
    for (const char* key : { "TarvoSDKChannelUid", "TarvoSDKChannelUsername", "TarvoSDKChannelToken",
             "TarvoSDKChannelDeviceid" }) {
        if (text.size() > 1)
            text += ',';
        const nlohmann::json name = tarvoSDKStr(key);
        const nlohmann::json* value = tarvoSDKMember(channel, key);
        const nlohmann::json valueText = tarvoSDKTextForm(value);
        // With the replace handler, bytes that are no valid UTF-8 turn into the replacement
        // character; the default handler would throw out of the login.
        text += name.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ":"
            + valueText.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return text + "}";
}

// The device fields go in before signing, the channel extends and the client fields after it, so
// the signature is made without these two. Whoever adds a field has to choose its side of
// signTarvoSDKParams.
void TarvoSDKUtils::getTarvoSDKLoginAccessToken(const nlohmann::json& channel, ResponseHandler handler)
{
    nlohmann::json params = nlohmann::json::object();
    addTarvoSDKSignedDeviceFields(params);
    signTarvoSDKParams(params);
    params[tarvoSDKStr("TarvoSDKChannelExtends")] = tarvoSDKChannelExtends(channel);
    addTarvoSDKClientFields(params);
    sendTarvoSDKHttpRequest(params, tarvoSDKStr("TarvoSDKApiAccessToken"), std::move(handler), false);
}

// Replacing the shared pointer frees the previous int, and the weak pointers taken from it expire.
// Example: login A waits for a reply, login B begins, and A's reply finds alive expired and
// returns without answering its block. Handlers must keep weak pointers only, since a shared one
// would keep an old login alive, and must check them before they touch this.
std::weak_ptr<int> TarvoSDKUtils::beginTarvoSDKLoginGeneration()
{
    m_loginGeneration = std::make_shared<int>(0);
    return m_loginGeneration;
}

// Starts the chain of a login. The steps after it reuse the generation begun here, since beginning
// another would expire their own chain.
void TarvoSDKUtils::getTarvoSDKLoginInfo(const nlohmann::json& channel, AnswerBlock result)
{
    std::weak_ptr<int> alive = beginTarvoSDKLoginGeneration();
    getTarvoSDKLoginAccessToken(channel, [this, alive, result](const std::optional<foundation::UrlResponse>&,
                                             const std::optional<nlohmann::json>& reply,
                                             const std::optional<foundation::UrlError>& error) {
        if (alive.expired())
            return;
        // The failure code tells the step: -2 for the access token, -3 for the user information,
        // -4 for allow-login. A reply that is no JSON object gives -1000 in each of the three.
        if (error)
            return result(failure("-2", tarvoSDKStr("TarvoSDKNetTimeout2")));
        if (!reply || !reply->is_object())
            return result(failure(kNoJsonCode, tarvoSDKStr("TarvoSDKDataIsNull")));
        if (!tarvoSDKIsAccepted(*reply)) {
            const long long code = tarvoSDKIntegerValue(tarvoSDKMember(*reply, "TarvoSDKcode"));
            const std::string message = tarvoSDKTextOrEmpty(*reply, "TarvoSDKmessage");
            if (code == kToastRefusalCode)
                showTarvoSDKToastMsg(message, tarvoSDKKeyRootView());
            return result(failure(std::to_string(code), message));
        }
        loginStepRealName(*reply, result);
    });
}

// Records the account, reports a new one, then asks for the real-name state. Whether the chain
// goes on is decided in the callback: a player known to be unverified stops it, a refused or
// failed request does not.
void TarvoSDKUtils::loginStepRealName(const nlohmann::json& tokenReply, AnswerBlock result)
{
    const nlohmann::json& data = dataOf(tokenReply);
    foundation::systemLog("TarvoSDK self.isTarvoSDKChengNian = " + std::to_string(isTarvoSDKChengNian)
        + ", self.isTarvoSDKShiMing = " + std::to_string(isTarvoSDKShiMing));
    const std::string userId = tarvoSDKTextForm(tarvoSDKMember(data, "TarvoSDKuserid"));
    TarvoSDKStatus::statusTarvoSDK().channelUserIdTarvoSDK = tarvoSDKTextForm(tarvoSDKMember(data, "TarvoSDKCpUserId"));
    TarvoSDKData::setTarvoSDKDataAccountId(userId);
    if (tarvoSDKIntegerValue(tarvoSDKMember(data, "TarvoSDKIsInsert")) == 1) {
        doTarvoSDKNewAdRegister(userId);
        TarvoSDKData::eventTarvoSDKData(tarvoSDKStr("TarvoSDKRegister"), { { tarvoSDKStr("TarvoSDKAccountId"), userId } });
    }
    std::weak_ptr<int> alive = m_loginGeneration;
    // tokenReply is captured by copy: data above points into the caller's reply, which may be gone
    // when the answer comes.
    getTarvoSDKShiMingInfo(userId, [this, alive, tokenReply, result](const nlohmann::json& realName) {
        if (alive.expired())
            return;
        if (tarvoSDKIsAccepted(realName)) {
            const nlohmann::json& info = dataOf(realName);
            const nlohmann::json* binded = tarvoSDKMember(info, "TarvoSDKBinded");
            // Three cases: present and false stops the login here, present and true means
            // verified, and a missing entry counts as verified too.
            if (binded && !tarvoSDKBoolValue(binded)) {
                // Not real-name verified: the branch takes the player to its
                // registration and the login stays unanswered.
                foundation::dispatchMainAsync([] {
                    if (std::shared_ptr<TarvoSDKBranch> branch = TarvoSDKBranch::branchTarvoSDKInstance())
                        branch->doTarvoSDKChannelRealNameRegister(1, [](const nlohmann::json& answer) {
                            foundation::systemLog("TarvoSDK doTarvoSDKChannelRealNameRegister -- " + answer.dump());
                        });
                });
                return;
            }
            isTarvoSDKShiMing = binded ? tarvoSDKBoolValue(binded) : true;
            const nlohmann::json* ageFit = tarvoSDKMember(info, "TarvoSDKAgeFit");
            // A missing age entry sets the adult flag to false, yet checkTarvoSDKUserAccess opens
            // the minor's gate only if the entry is there. Such a player logs in here without the
            // gate, while finishInsideLogin, which looks at the flags alone, asks for the play
            // time.
            isTarvoSDKChengNian = ageFit ? tarvoSDKBoolValue(ageFit) : false;
            // An absent notice text shows as an empty message, not "(null)".
            wcnTarvoSDKMessage = tarvoSDKTextOrEmpty(info, "TarvoSDKMessage1");
        } else {
            // A refused or failed request counts as a verified adult, so that
            // the login does not depend on this request being answered.
            isTarvoSDKChengNian = true;
            isTarvoSDKShiMing = true;
            wcnTarvoSDKMessage.clear();
        }
        loginStepUserInfo(tokenReply, realName, result);
    });
}

// Folds a transport error and a reply that is no object into failure answers, so the callback has
// one thing to test. It does no generation check itself; the callback brings its own.
void TarvoSDKUtils::getTarvoSDKShiMingInfo(const std::string& userId, AnswerBlock smCb)
{
    nlohmann::json params = nlohmann::json::object();
    params[tarvoSDKStr("TarvoSDKpackage_id")] = getTarvoSDKInfoPlist_PackageId();
    params[tarvoSDKStr("TarvoSDKuserid")] = userId;
    signTarvoSDKParams(params);
    sendTarvoSDKHttpRequest(params, tarvoSDKStr("TarvoSDKApiAuthInfo"),
        [smCb = std::move(smCb)](const std::optional<foundation::UrlResponse>&,
            const std::optional<nlohmann::json>& reply, const std::optional<foundation::UrlError>& error) {
            if (error)
                smCb(failure("-2", tarvoSDKStr("TarvoSDKNetTimeout2")));
            else if (!reply || !reply->is_object())
                smCb(failure(kNoJsonCode, tarvoSDKStr("TarvoSDKDataIsNull")));
            else
                smCb(*reply);
        },
        false);
}

// Fetches the user information with the token of the first reply. The same token is captured and
// recorded together with the user once the reply is in.
void TarvoSDKUtils::loginStepUserInfo(const nlohmann::json& tokenReply, const nlohmann::json& realName,
    AnswerBlock result)
{
    const std::optional<std::string> accessToken = textIfPresent(dataOf(tokenReply), "TarvoSDKAccessToken");
    nlohmann::json params = nlohmann::json::object();
    tarvoSDKSetField(params, "TarvoSDKAccessToken", accessToken);
    addTarvoSDKSignedDeviceFields(params);
    signTarvoSDKParams(params);
    addTarvoSDKClientFields(params);
    std::weak_ptr<int> alive = m_loginGeneration;
    auto handler = [this, alive, accessToken, tokenReply, realName, result](const std::optional<foundation::UrlResponse>&,
                       const std::optional<nlohmann::json>& reply, const std::optional<foundation::UrlError>& error) {
        if (alive.expired())
            return;
        if (error)
            return result(failure("-3", tarvoSDKStr("TarvoSDKNetTimeout2")));
        if (!reply || !reply->is_object())
            return result(failure(kNoJsonCode, tarvoSDKStr("TarvoSDKDataIsNull")));
        // Unlike in the token and allow-login steps, a refusal here is reported as -3 and the
        // server's own code is dropped; its message is kept.
        if (!tarvoSDKIsAccepted(*reply))
            return result(failure("-3", tarvoSDKTextOrEmpty(*reply, "TarvoSDKmessage")));
        const nlohmann::json& userInfo = dataOf(*reply);
        TarvoSDKStatus::statusTarvoSDK().regTimeTarvoSDK = tarvoSDKTextForm(tarvoSDKMember(userInfo, "TarvoSDKRegTime"));
        setTarvoSDKUserInfo(textIfPresent(userInfo, "TarvoSDKUserName"), textIfPresent(userInfo, "TarvoSDKId"),
            std::nullopt, accessToken);
        checkTarvoSDKUserAccess(userInfo, tokenReply, result, realName);
    };
    sendTarvoSDKHttpRequest(params, tarvoSDKStr("TarvoSDKApiUserInfo"), std::move(handler), false);
}

// The inside login reads these names back from TarvoSDKUserInfoDic, TarvoSDKSdkToken and
// TarvoSDKChannelUserid among them, so a name changed here has to change there. Entries are
// renamed on the way: TarvoSDKId becomes TarvoSDKSdkUserid. The token comes from the member
// TarvoSDKToken, not from the user information.
nlohmann::json TarvoSDKUtils::tarvoSDKLoginResult(const nlohmann::json& userInfo) const
{
    // Values the user information lacks are left out of the result.
    nlohmann::json login = tarvoSDKCodeAnswer("0", tarvoSDKStr("TarvoSDKLoginSuccess"));
    tarvoSDKCopyEntry(login, "TarvoSDKSdkUserid", &userInfo, "TarvoSDKId");
    login[tarvoSDKStr("TarvoSDKSdkToken")] = TarvoSDKToken;
    tarvoSDKCopyEntry(login, "TarvoSDKSdkUserName", &userInfo, "TarvoSDKUserName");
    tarvoSDKCopyEntry(login, "TarvoSDKSdkNickName", &userInfo, "TarvoSDKNickName");
    tarvoSDKCopyEntry(login, "TarvoSDKChannelUserid", &userInfo, "TarvoSDKChannelUid");
    tarvoSDKCopyEntry(login, "TarvoSDKchannelid", &userInfo, "TarvoSDKchannelid");
    tarvoSDKCopyEntry(login, "TarvoSDKChannelName", &userInfo, "TarvoSDKChannelName");
    return login;
}

// Last step of the verification. The reply has to pass two tests, accepted as a request and
// TarvoSDKAllowLogin equal to 1, before the login result is stored. Then the result goes out,
// through the gate if the player is a minor.
void TarvoSDKUtils::checkTarvoSDKUserAccess(const nlohmann::json& userInfo, const nlohmann::json& /*tokenDic*/,
    AnswerBlock loginCallback, const nlohmann::json& smDic)
{
    const std::optional<std::string> userId = textIfPresent(userInfo, "TarvoSDKId");
    nlohmann::json params = nlohmann::json::object();
    tarvoSDKSetField(params, "TarvoSDKuserid", userId);
    addTarvoSDKSignedDeviceFields(params);
    tarvoSDKSetField(params, "TarvoSDKVersion", getTarvoSDKAppVersion());
    signTarvoSDKParams(params);
    addTarvoSDKClientFields(params);
    std::weak_ptr<int> alive = m_loginGeneration;
    auto handler = [this, alive, userInfo, userId, smDic, result = std::move(loginCallback)](
                       const std::optional<foundation::UrlResponse>&, const std::optional<nlohmann::json>& reply,
                       const std::optional<foundation::UrlError>& error) {
        if (alive.expired())
            return;
        if (error) {
            foundation::systemLog("TarvoSDK allow_login Error: " + errorText(*error));
            return result(failure("-4", tarvoSDKStr("TarvoSDKNetTimeout2")));
        }
        if (!reply || !reply->is_object())
            return result(failure(kNoJsonCode, tarvoSDKStr("TarvoSDKDataIsNull")));
        if (!tarvoSDKIsAccepted(*reply)) {
            return result(failure(tarvoSDKTextOrEmpty(*reply, "TarvoSDKcode"),
                tarvoSDKTextOrEmpty(*reply, "TarvoSDKmessage")));
        }
        const nlohmann::json& allow = dataOf(*reply);
        // An accepted reply may still forbid the login: with 0, or any number other than 1, the
        // block gets -4 and the message of the data object, not the one beside the code.
        if (tarvoSDKIntegerValue(tarvoSDKMember(allow, "TarvoSDKAllowLogin")) != 1) {
            const std::string message = tarvoSDKTextOrEmpty(allow, "TarvoSDKmessage");
            result(failure("-4", message));
            foundation::dispatchMainAsync([message] {
                auto dialog = TarvoSDKAlterDialog::initTarvoSDKAlterDialog(tarvoSDKStr("TarvoSDKsWarning"), message,
                    tarvoSDKStr("TarvoSDKsure"), std::nullopt);
                dialog->setResultIndexTarvoSDK([](int) {});
                dialog->showTarvoSDKAlertView(1);
            });
            return;
        }
        // Stored before the gate, so TarvoSDKUserInfoDic holds the login even while a minor has
        // not been let in yet.
        TarvoSDKUserInfoDic = tarvoSDKLoginResult(userInfo);
        const bool minor = tarvoSDKMember(dataOf(smDic), "TarvoSDKAgeFit") && !isTarvoSDKChengNian;
        if (minor)
            return showTarvoSDKMinorGate(userId.value_or(""), TarvoSDKUserInfoDic, result);
        result(TarvoSDKUserInfoDic);
        sendTarvoSDKHeartData();
    };
    sendTarvoSDKHttpRequest(params, tarvoSDKStr("TarvoSDKApiAllowLogin"), std::move(handler), false);
}

// Shows the notice text first and queries the play time only after the player has answered it.
// Each of the three waits, for the main queue, for the tap and for the reply, can outlast the
// login, so each is followed by its own generation check.
void TarvoSDKUtils::showTarvoSDKMinorGate(const std::string& userId, const nlohmann::json& loginResult,
    AnswerBlock result)
{
    std::weak_ptr<int> alive = m_loginGeneration;
    foundation::dispatchMainAsync([this, alive, userId, loginResult, result] {
        if (alive.expired())
            return;
        auto dialog = TarvoSDKAlterDialog::initTarvoSDKAlterDialog(tarvoSDKStr("TarvoSDKSmxz"), wcnTarvoSDKMessage,
            tarvoSDKStr("TarvoSDKsure"), std::nullopt);
        dialog->setResultIndexTarvoSDK([this, alive, userId, loginResult, result](int) {
            if (alive.expired())
                return;
            if (!isTarvoSDKShiMing) {
                result(loginResult);
                sendTarvoSDKHeartData();
                return;
            }
            sendTarvoSDKPlayTimeQuery(userId, [this, alive, loginResult, result](const std::optional<foundation::UrlResponse>&,
                                                  const std::optional<nlohmann::json>& reply,
                                                  const std::optional<foundation::UrlError>& error) {
                if (alive.expired())
                    return;
                if (error)
                    foundation::systemLog("TarvoSDK Error: " + errorText(*error));
                else
                    answerTarvoSDKPlayTimeGate(reply, loginResult, result);
            });
        });
        dialog->showTarvoSDKAlertView(0);
    });
}

// Shared by the minor's gate and the inside login, so a change here touches both. The block is
// called only when the player may play; on a no, the stop notice takes its place.
void TarvoSDKUtils::answerTarvoSDKPlayTimeGate(const std::optional<nlohmann::json>& reply,
    const nlohmann::json& loginResult, const AnswerBlock& result)
{
    // A reply that is no JSON, a refusal or one without data leaves the login
    // unanswered.
    const nlohmann::json* data = reply ? tarvoSDKMember(*reply, "TarvoSDKdata") : nullptr;
    if (!reply || !tarvoSDKIsAccepted(*reply) || !data || !data->is_object())
        return;
    // Any number but 0 lets the player in. needSendTarvoSDKPlayTime is set before the block and
    // the heartbeat run, so both find it in its new state.
    if (tarvoSDKIntegerValue(tarvoSDKMember(*data, "TarvoSDKCanPlay")) != 0) {
        needSendTarvoSDKPlayTime = true;
        result(loginResult);
        sendTarvoSDKHeartData();
    } else {
        needSendTarvoSDKPlayTime = false;
        showTarvoSDKPlayTimeStop(*data);
    }
}
