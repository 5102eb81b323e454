// The device and app fields of TarvoSDKUtils and the two field groups that
// every signed channel request carries.

#include "channel/core/TarvoSDKUtils.h"

#include "channel/core/TarvoSDKBranch.h"
#include "channel/core/TarvoSDKReply.h"
#include "channel/core/TarvoSDKStringUtil.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/Device.h"
#include "os/foundation/Reachability.h"

namespace {

// Reads device, network and bundle values at the moment of the call and writes them into request
// forms. Bundle values take two lookups: the string table turns a table key into an Info key, and
// the main bundle then gives the value, which is turned into text. The two form fillers at the end
// draw on the getters and on the identifiers kept elsewhere in the class. The signed group has to
// be in the form before its sign is made and the client group goes in after it, so moving a field
// from one to the other changes what the sign covers.
std::optional<std::string> infoValue(const char* tableKey)
{
    const std::string key = tarvoSDKStr(tableKey);
    // Without a name from the table there is nothing to ask for, so the caller gets the same
    // nullopt as for a missing Info entry.
    if (key.empty())
        return std::nullopt;
    const nlohmann::json value = foundation::Bundle::mainBundle().objectForInfoDictionaryKey(key);
    if (value.is_null())
        return std::nullopt;
    return tarvoSDKTextForm(&value);
}

} // namespace

std::string TarvoSDKUtils::getTarvoSDKNetIsp() const
{
    auto provider = foundation::Device::current().subscriberCellularProvider();
    // The country code decides, not the name: a provider with a carrier name but an empty country
    // code still yields the no-carrier text.
    if (provider && !provider->isoCountryCode.empty())
        return provider->carrierName;
    return tarvoSDKStr("TarvoSDKNoCarrier");
}

std::string TarvoSDKUtils::getTarvoSDKNetworktype() const
{
    // The test host of the table (TarvoSDKAppleUrl) is not asked for: every
    // host has the default route's state here.
    switch (foundation::currentNetworkReachabilityStatus()) {
    case foundation::NetworkReachabilityStatus::NotReachable:
        return tarvoSDKStr("TarvoSDKNotReachable");
    case foundation::NetworkReachabilityStatus::ReachableViaWiFi:
        return tarvoSDKStr("TarvoSDKWifi");
    case foundation::NetworkReachabilityStatus::ReachableViaWWAN:
        return tarvoSDKStr("TarvoSDK34G");
    }
    // Reached only for a status outside the three cases; an enumerator added later without its own
    // case would end up here.
    return tarvoSDKStr("TarvoSDKunknown");
}

std::string TarvoSDKUtils::getTarvoSDKSystemVersion() const
{
    return foundation::Device::current().systemVersion();
}

std::string TarvoSDKUtils::getTarvoSDKPhoneUserName() const
{
    return foundation::Device::current().name();
}

std::string TarvoSDKUtils::getTarvoSDKDeviceName() const
{
    return foundation::Device::current().systemName();
}

std::string TarvoSDKUtils::getTarvoSDKDeviceModel() const
{
    return foundation::Device::current().machine();
}

std::string TarvoSDKUtils::getTarvoSDKLocalPhoneModel() const
{
    return foundation::Device::current().localizedModel();
}

std::optional<std::string> TarvoSDKUtils::getTarvoSDKBundleId() const
{
    return infoValue("TarvoSDKCFBundleIdentifier");
}

std::optional<std::string> TarvoSDKUtils::getTarvoSDKAppName() const
{
    return infoValue("TarvoSDKCFBundleDisplayName");
}

std::optional<std::string> TarvoSDKUtils::getTarvoSDKAppVersion() const
{
    return infoValue("TarvoSDKCFBundleShortVersionString");
}

std::optional<std::string> TarvoSDKUtils::getTarvoSDKAppBuildVersion() const
{
    return infoValue("TarvoSDKCFBundleVersion");
}

std::string TarvoSDKUtils::getTarvoSDKVersion() const
{
    return tarvoSDKStr("TarvoSDK411");
}

std::optional<std::string> TarvoSDKUtils::getTarvoSDKChannelSdkVersion() const
{
    std::shared_ptr<TarvoSDKBranch> branch = TarvoSDKBranch::branchTarvoSDKInstance();
    // The branch is looked up at each call, so the answer can change from nullopt to a version
    // once a branch is loaded.
    if (!branch)
        return std::nullopt;
    return branch->getTarvoSDKChannelSdkVersion();
}

void TarvoSDKUtils::addTarvoSDKSignedDeviceFields(nlohmann::json& form)
{
    // This field takes the machine value, not getTarvoSDKDeviceName, which returns the system's
    // name.
    tarvoSDKSetKnownField(form, "TarvoSDKdevicename", getTarvoSDKDeviceModel());
    tarvoSDKSetKnownField(form, "TarvoSDKpackage_id", getTarvoSDKInfoPlist_PackageId());
    // Only the kept identifier is read: no permission prompt starts here, and it stays empty until
    // initTarvoSDKIDFA has stored one.
    tarvoSDKSetKnownField(form, "TarvoSDKidfa", getTarvoSDKIdfa());
    // This getter and the next may write to the keychain on first use, so filling a form can have
    // side effects.
    tarvoSDKSetKnownField(form, "TarvoSDKidfv", getTarvoSDKIdfv());
    tarvoSDKSetKnownField(form, "TarvoSDKuuid", getTarvoSDKUUID());
    tarvoSDKSetKnownField(form, "TarvoSDKimei", std::string());
    tarvoSDKSetKnownField(form, "TarvoSDKmac", getTarvoSDKMac());
    tarvoSDKSetKnownField(form, "TarvoSDKplatform", std::string("1"));
    // Carries the system version; the SDK's own version goes under TarvoSDKSdkVersion in the
    // client group.
    tarvoSDKSetKnownField(form, "TarvoSDKVersion", getTarvoSDKSystemVersion());
}

void TarvoSDKUtils::addTarvoSDKClientFields(nlohmann::json& form)
{
    tarvoSDKSetKnownField(form, "TarvoSDKbundleid", getTarvoSDKBundleId());
    tarvoSDKSetKnownField(form, "TarvoSDKdeviceusername", getTarvoSDKPhoneUserName());
    tarvoSDKSetKnownField(form, "TarvoSDKappname", getTarvoSDKAppName());
    tarvoSDKSetKnownField(form, "TarvoSDKappversion", getTarvoSDKAppVersion());
    tarvoSDKSetKnownField(form, "TarvoSDKappbuildversion", getTarvoSDKAppBuildVersion());
    tarvoSDKSetKnownField(form, "TarvoSDKSdkVersion", getTarvoSDKVersion());
    tarvoSDKSetKnownField(form, "TarvoSDKChannelVersion", getTarvoSDKChannelSdkVersion());
    tarvoSDKSetKnownField(form, "TarvoSDKNetIsp", getTarvoSDKNetIsp());
    tarvoSDKSetKnownField(form, "TarvoSDKNetStatus", getTarvoSDKNetworktype());
}
