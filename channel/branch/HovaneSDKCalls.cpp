/*
 * Keeps the one object through which the process reaches the platform SDK, and gives the base
 * behaviour used until a binding is installed. Callers fetch it with shared() and install() swaps
 * it. The base methods drop their arguments and blocks, so a caller must not wait for an answer
 * from them.
 */
#include "channel/branch/HovaneSDKCalls.h"

#include "os/foundation/SystemLog.h"

#include <string>

namespace {

std::shared_ptr<HovaneSDKCalls>& installedCalls()
{
    // Starts with the base object, and install() puts no null here, so shared() can dereference it
    // unchecked.
    static std::shared_ptr<HovaneSDKCalls> calls = std::make_shared<HovaneSDKCalls>();
    return calls;
}

} // namespace

HovaneSDKCalls& HovaneSDKCalls::shared()
{
    return *installedCalls();
}

// The replaced object is destroyed if nobody else owns it, which would leave references obtained
// earlier from shared() dangling; fetch them anew after installing.
void HovaneSDKCalls::install(std::shared_ptr<HovaneSDKCalls> calls)
{
    installedCalls() = calls ? std::move(calls) : std::make_shared<HovaneSDKCalls>();
}

void HovaneSDKCalls::notLinked(const char* call)
{
    foundation::systemLog(std::string("HovaneSDK not linked: ") + call);
}

// Without the platform SDK nothing answers: registration is not reported to
// its caller anyway, and a login simply gets no answer.
void HovaneSDKCalls::registerAppId(const std::string&, const std::string&, int)
{
    notLinked("registerAppId:gameId:orientationMask:");
}

void HovaneSDKCalls::logEnable(bool)
{
    notLinked("logEnable:");
}

void HovaneSDKCalls::signoutWithCallBack(HVSignoutCallBack)
{
    notLinked("signoutWithCallBack:");
}

void HovaneSDKCalls::loadInterfaceWithloginCallBack(HVLoginCallBack)
{
    notLinked("loadInterfaceWithloginCallBack:");
}

void HovaneSDKCalls::signout()
{
    notLinked("signout");
}

void HovaneSDKCalls::loadPayPageWithRoleId(const std::string&, const std::string&, const std::string&,
    const std::string&, const std::string&, const std::string&, HVPayCallBack)
{
    notLinked("loadPayPageWithRoleId:serverId:productName:productDesc:money:attach:callBack:");
}

void HovaneSDKCalls::uploadRoleInfoWithRoleId(const std::string&, const std::string&, const std::string&,
    const std::string&, const std::string&, const std::string&, HVUploadRoleHandler)
{
    notLinked("uploadRoleInfoWithRoleId:roleName:roleLevel:zoneId:zoneName:attach:handler:");
}

bool HovaneSDKCalls::applicationOpenURLOptions(ui::Application&, const std::string&, const nlohmann::json&)
{
    notLinked("application:openURL:options:");
    // False tells the caller that the URL was not handled.
    return false;
}
