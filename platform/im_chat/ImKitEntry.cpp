#include "platform/im_chat/ImKitEntry.h"

#include "platform/login/HVLoginHelper.h"

#include "os/foundation/NotificationCenter.h"
#include "os/foundation/RunLoop.h"

#include <any>

namespace {

const char* const kNotSetUpDesc = "IM SDK not set up";

// The IM client may answer on any thread; the SDK's blocks change pages, so
// they always run on the main queue.
ImKitService::Success onMain(ImKitService::Success block)
{
    if (!block)
        return nullptr;
    return [block = std::move(block)] { foundation::RunLoop::main().post(block); };
}

ImKitService::Failure onMain(ImKitService::Failure block)
{
    if (!block)
        return nullptr;
    return [block = std::move(block)](int code, const std::string& desc) {
        foundation::RunLoop::main().post([block, code, desc] { block(code, desc); });
    };
}

ImKitService::ProfilesSuccess onMain(ImKitService::ProfilesSuccess block)
{
    if (!block)
        return nullptr;
    return [block = std::move(block)](const std::vector<ImUserFullInfo>& profiles) {
        foundation::RunLoop::main().post([block, profiles] { block(profiles); });
    };
}

void failNotSetUp(const ImKitService::Failure& fail)
{
    if (fail)
        onMain(fail)(ImKitEntry::kNotSetUp, kNotSetUpDesc);
}

} // namespace

ImKitEntry& ImKitEntry::sharedInstance()
{
    static ImKitEntry entry;
    return entry;
}

void ImKitEntry::setupWithAppId(int32_t appId, int logLevel)
{
    if (m_service)
        m_service->initSDK(appId, logLevel);
}

void ImKitEntry::login(const std::string& userId, const std::string& userSig, ImKitService::Success succ,
    ImKitService::Failure fail)
{
    m_userId = userId;
    m_userSig = userSig;
    if (!m_service)
        return failNotSetUp(fail);
    auto success = [this, succ = std::move(succ)] {
        readOwnProfile();
        if (succ)
            succ();
    };
    m_service->login(userId, userSig, onMain(ImKitService::Success(std::move(success))), onMain(std::move(fail)));
}

void ImKitEntry::logout(ImKitService::Success succ, ImKitService::Failure fail)
{
    if (!m_service)
        return failNotSetUp(fail);
    m_service->logout(onMain(std::move(succ)), onMain(std::move(fail)));
}

void ImKitEntry::getUsersInfo(const std::vector<std::string>& userIds, ImKitService::ProfilesSuccess succ,
    ImKitService::Failure fail)
{
    if (!m_service)
        return failNotSetUp(fail);
    m_service->getUsersInfo(userIds, onMain(std::move(succ)), onMain(std::move(fail)));
}

void ImKitEntry::setSelfInfo(const ImUserFullInfo& info, ImKitService::Success succ, ImKitService::Failure fail)
{
    if (!m_service)
        return failNotSetUp(fail);
    m_service->setSelfInfo(info, onMain(std::move(succ)), onMain(std::move(fail)));
}

void ImKitEntry::readOwnProfile()
{
    const std::string userId = m_userId;
    getUsersInfo({ userId }, [this, userId](const std::vector<ImUserFullInfo>& profiles) {
        // A later login for another user makes this answer stale.
        if (profiles.empty() || userId != m_userId)
            return;
        m_nickName = profiles.front().nickName.value_or("");
        m_faceURL = profiles.front().faceURL.value_or("");
    }, nullptr);
}

void ImKitEntry::onRecvNewMessage(const std::shared_ptr<const ImMessage>& message)
{
    foundation::NotificationCenter::defaultCenter().post(ImKitNotification_TIMMessageListener, std::any(message));
    HVLoginHelper::dealNewMessage(message);
}

void ImKitEntry::onKickedOffline()
{
    foundation::NotificationCenter::defaultCenter().post(ImKitNotification_TIMUserStatusListener, std::any(int64_t(0)));
}

void ImKitEntry::onUserSigExpired()
{
    foundation::NotificationCenter::defaultCenter().post(ImKitNotification_TIMUserStatusListener, std::any(int64_t(2)));
}

void ImKitEntry::resetForTesting()
{
    m_service.reset();
    m_config = {};
    m_userId.clear();
    m_userSig.clear();
    m_nickName.clear();
    m_faceURL.clear();
}
