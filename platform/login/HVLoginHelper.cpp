#include "platform/login/HVLoginHelper.h"

#include "platform/account/HVAccountHelper.h"
#include "platform/account/HVRealNameView.h"
#include "platform/account/HVSelectAccountView.h"
#include "platform/core/HVAdEventHelper.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVLoginRoute.h"
#include "platform/core/HVMobClickHelper.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/im_chat/HVRechargeLevel.h"
#include "platform/im_chat/HVRechargeLevelMsg.h"
#include "platform/im_chat/ImKitEntry.h"
#include "platform/login/HVGameOnlieHelper.h"
#include "platform/usercenter/HVAdvertView.h"
#include "platform/usercenter/HVMainPageView.h"
#include "platform/usercenter/HVNoticeView.h"
#include "platform/usercenter/HVUserController.h"

#include "vendors/im/V2TIMManager.h"
#include "vendors/voice_scenario/VoiceRoomClient.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/SerialQueue.h"
#include "os/foundation/Transcript.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <optional>

namespace {

// The pages and the IM entry below the login area reach the road here.
[[maybe_unused]] const bool kRouteInstalled = [] {
    HVLoginRoute::install(
        [](const std::shared_ptr<HVGameAccountModel>& account) { HVLoginHelper::processLoginWithSelectAccount(account); },
        [](const vendors::im::V2TIMMessage& message) { HVLoginHelper::dealNewMessage(message); });
    HVLoginRoute::installPostLogin([] { HVLoginHelper::judgeToWhereView(); }, [] { HVGameOnlieHelper::gameLogin(); });
    return true;
}();

// The login generation whose game entry waits for its IM login, if any.
std::optional<uint64_t> s_entering;

// The integer value of a text, 0 when it has none (as the real-name type is
// compared).
int64_t integerValue(const std::string& text)
{
    int64_t value = 0;
    const char* begin = text.data();
    while (begin != text.data() + text.size() && (*begin == ' ' || *begin == '+'))
        ++begin;
    std::from_chars(begin, text.data() + text.size(), value);
    return value;
}

void setPanelRoot(std::shared_ptr<HVBaseView> page, bool animation)
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->setRootView(std::move(page), animation);
}

void record(const char* kind, nlohmann::json fields)
{
    foundation::Transcript& transcript = foundation::Transcript::shared();
    if (transcript.isOpen())
        transcript.record(kind, fields);
}

// The steps after a successful IM login, in their order.
void enterGame(const std::shared_ptr<HVUserInfo>& user, const std::shared_ptr<HVGameAccountModel>& account)
{
    HVLoginHelper::TIMDealUserCustomInfo();
    HVLoginHelper::TIMUseInfoWithUserInfo(*user);
    vendors::voice_scenario::VoiceRoomClient::sharedInstance().login(HVConfigure::TIMAppId(), user->userId,
        user->userSig);
    user->accountUserName = account->username;
    if (auto panel = HVInterfaceHelper::hv_interfaceWindow())
        panel->setHidden(true);
    HVNotification::postNotificationName(HVNotification_suspensionWindow_create);
    HVGlobal::global().setLoginState(HVLoginStateInGame);
    setPanelRoot(std::make_shared<HVMainPageView>(), false);
    auto controller = HVInterfaceHelper::userController();
    if (!controller || !controller->loginCallBack())
        return;
    record("login-block", { { "loginTime", account->login_time }, { "userName", account->username } });
    controller->loginCallBack()(account->login_time, account->username, account->sign);
    if (integerValue(user->realType) == 1 && user->isrealname)
        HVGameOnlieHelper::gameLogin();
}

} // namespace

void HVLoginHelper::processWithUserInfo(const nlohmann::json& data, const std::string& account, HVLoginStyle style)
{
    processWithUserInfo(data, account, style, false);
}

void HVLoginHelper::processWithUserInfo(const nlohmann::json& data, const std::string& account, HVLoginStyle style,
    bool isRegister)
{
    auto user = std::make_shared<HVUserInfo>(data.get<HVUserInfo>());
    HVGlobal& global = HVGlobal::global();
    global.setLoginAccount(user->username.empty() ? account : user->username);
    global.setLoginStyle(style);
    global.setLoginToken(user->auto_token.empty() ? std::nullopt : std::optional<std::string>(user->auto_token));
    global.setUserInfo(user);

    // The answer may come after a sign-out and another login: it belongs only
    // to the user it was asked about.
    const std::string userId = user->userId;
    HVAccountHelper::checkManagementWithUserId(userId, [userId](bool isAdmin) {
        const auto& current = HVGlobal::global().userInfo();
        if (current && current->userId == userId)
            current->isManager = isAdmin;
    });

    if (isRegister) {
        HVMobClickHelper::sendClickEventRegisterWtihType(style == HVLoginStyleAccount ? "普通注册" : "手机号注册");
        HVAdEventHelper::sendEventWithType("register", std::string());
    }
    HVMobClickHelper::sendClickEventLogin();

    if (integerValue(user->realType) != 2 && !user->isrealname) {
        auto realName = std::make_shared<HVRealNameView>();
        realName->setToType(1);
        setPanelRoot(realName, true);
        return;
    }
    judgeToWhereView();
}

void HVLoginHelper::judgeToWhereView()
{
    const auto user = HVGlobal::global().userInfo();
    if (!user)
        return;
    if (!user->isHasAltAccount()) {
        HVGlobal::global().setLoginState(HVLoginStateVerified);
        if (auto controller = HVInterfaceHelper::userController())
            controller->setIsSwitchAccount(false);
        setPanelRoot(std::make_shared<HVSelectAccountView>(), true);
        return;
    }
    if (!user->isNoticeStatus && !user->isAdverts) {
        processLoginWithSelectAccount(user->altaccount);
        return;
    }
    HVGlobal::global().setLoginState(HVLoginStateVerified);
    if (user->isNoticeStatus) {
        auto notice = std::make_shared<HVNoticeView>();
        notice->setAltaccount(user->altaccount);
        setPanelRoot(notice, true);
        return;
    }
    auto advert = std::make_shared<HVAdvertView>();
    advert->setAltaccount(user->altaccount);
    setPanelRoot(advert, true);
}

void HVLoginHelper::processLoginWithSelectAccount(const std::shared_ptr<HVGameAccountModel>& account)
{
    const auto user = HVGlobal::global().userInfo();
    const uint64_t generation = HVGlobal::global().loginGeneration();
    // A second entry while one of this login waits would call the login
    // block twice. An entry of an earlier login no longer counts: its answer
    // will be dropped.
    if (!user || !account || s_entering == generation)
        return;
    s_entering = generation;
    // The IM login may answer after a sign-out or after another login began;
    // such an answer belongs to no current login and enters nothing.
    auto current = [generation] {
        if (s_entering == generation)
            s_entering.reset();
        return HVGlobal::global().loginGeneration() == generation;
    };
    ImKitEntry::sharedInstance().login(user->userId, user->userSig,
        [user, account, current] {
            if (current())
                enterGame(user, account);
        },
        [current](int, const std::string& desc) {
            if (current())
                HVProgressHUD::hv_showError(desc, HVInterfaceHelper::hv_topVisibleWindow().get());
        });
}

void HVLoginHelper::TIMDealUserCustomInfo()
{
    const auto user = HVGlobal::global().userInfo();
    if (!user || user->userId.empty())
        return;
    vendors::im::V2TIMManager::sharedInstance().getUsersInfo({ user->userId },
        [user](const std::vector<vendors::im::V2TIMUserFullInfo>& profiles) {
            if (profiles.empty())
                return;
            const auto found = profiles.front().customInfo.find("RLevel");
            if (found == profiles.front().customInfo.end())
                return;
            const auto json = nlohmann::json::parse(found->second, nullptr, false);
            if (!json.is_object())
                return;
            const auto level = json.get<HVRechargeLevel>();
            user->rLevel = level.name;
            user->rLevelBackground = level.background;
        },
        nullptr);
}

void HVLoginHelper::TIMUseInfoWithUserInfo(const HVUserInfo& user)
{
    vendors::im::V2TIMUserFullInfo info;
    // The user signature is the IM login credential and profiles are public,
    // so it is never written into the profile.
    info.faceURL = user.avatar;
    info.nickName = user.safeNickName();
    vendors::im::V2TIMManager::sharedInstance().setSelfInfo(info, nullptr, nullptr);
}

void HVLoginHelper::dealNewMessage(const vendors::im::V2TIMMessage& message)
{
    // Only the notice administrator's custom messages carry titles. The
    // record lives on the main queue, so its administrator is read here.
    const auto user = HVGlobal::global().userInfo();
    if (!user || user->noticeAdmin.empty() || user->noticeAdmin != message.sender
        || message.elemType != vendors::im::V2TIM_ELEM_TYPE_CUSTOM || !message.customElem)
        return;
    foundation::GlobalQueue::shared().async([data = message.customElem->data, user] {
        const auto json = nlohmann::json::parse(data, nullptr, false);
        if (!json.is_object() || !json.contains("customMsg_type") || json["customMsg_type"] != "rechargeLevel")
            return;
        auto parsed = std::make_shared<HVRechargeLevelMsg>(json.get<HVRechargeLevelMsg>());
        foundation::RunLoop::main().post([parsed, user] {
            // A title for a user who has since signed out is dropped.
            if (HVGlobal::global().userInfo() == user)
                dealRechargeMessageWithMsg(*parsed);
        });
    });
}

void HVLoginHelper::dealRechargeMessageWithMsg(const HVRechargeLevelMsg& message)
{
    if (const auto& user = HVGlobal::global().userInfo()) {
        user->rLevel = message.name;
        user->rLevelBackground = message.background;
    }
}

void HVLoginHelper::resetForTesting()
{
    s_entering.reset();
}
