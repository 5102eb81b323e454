/*
 * Holds the SDK's shared state and the device facts that go with it: package and app ids, user
 * details, advertising, vendor and generated identifiers, the install marker, time texts and the
 * heartbeat flag. Ids come from the host's setters, and the package id falls back to the Info
 * dictionary. The vendor and generated identifiers go through the keychain, while the marker is a
 * property list in Documents named after the package id. That id should therefore be set before
 * the marker is checked or saved.
 */
#include "channel/core/TarvoSDKUtils.h"

#include "channel/core/TarvoSDKKeyChain.h"
#include "channel/core/TarvoSDKReply.h"
#include "channel/core/TarvoSDKStringUtil.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/Clock.h"
#include "os/foundation/Crypto.h"
#include "os/foundation/Device.h"
#include "os/foundation/PropertyList.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SystemLog.h"
#include "os/foundation/Tracking.h"
#include "os/ui/ProgressHUD.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

using tarvosdkreply::member;

namespace {

// These names address items already stored on devices; with a changed name the old identifier is
// no longer found and a new one is saved.
constexpr const char* kKeychainIdfv = "TarvoSDK_KEYCHAIN_IDFV";
constexpr const char* kKeychainUuid = "TarvoSDK_KEYCHAIN_UUID";

nlohmann::json infoParamsObject()
{
    nlohmann::json params = foundation::Bundle::mainBundle().objectForInfoDictionaryKey("TarvoSDKParams");
    // Callers get an object in every case, so a missing or malformed entry simply looks like one
    // without members.
    return params.is_object() ? params : nlohmann::json::object();
}

// The version's dot-separated parts as numbers; a part that is not a number
// counts by its leading digits (0 without any).
std::vector<long> versionParts(std::string_view version)
{
    std::vector<long> parts;
    size_t start = 0;
    // The loop also runs when start equals the size, so an empty version gives one part 0, and
    // "14." gives 14 and 0.
    while (start <= version.size()) {
        size_t end = version.find('.', start);
        if (end == std::string_view::npos)
            end = version.size();
        long value = 0;
        std::from_chars(version.data() + start, version.data() + end, value);
        parts.push_back(value);
        start = end + 1;
    }
    return parts;
}

// The integer a stored value stands for: a number, or a text's leading
// integer; 0 otherwise.
long long storedInteger(const nlohmann::json* value)
{
    if (!value)
        return 0;
    if (value->is_number())
        return value->get<long long>();
    if (value->is_boolean())
        return value->get<bool>() ? 1 : 0;
    if (value->is_string()) {
        const std::string& text = value->get_ref<const std::string&>();
        long long number = 0;
        // Unlike tarvoSDKIntegerValue, this skips no leading blanks or plus sign: "1" gives 1 but
        // " 1" gives 0.
        std::from_chars(text.data(), text.data() + text.size(), number);
        return number;
    }
    return 0;
}

std::string twoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// Formats the local time with a date pattern of the letters y (year), M
// (month), d (day), H (hour 0-23), m (minute) and s (second); other
// characters stand for themselves.
std::string formatDate(std::string_view pattern, const std::tm& time)
{
    std::string text;
    for (size_t i = 0; i < pattern.size();) {
        const char letter = pattern[i];
        // Equal letters are taken as one field, so "yyyyMMdd" is read as runs of 4, 2 and 2.
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == letter)
            ++run;
        int value = -1;
        switch (letter) {
        case 'y':
            // tm_year counts from 1900, and two letters keep only the last two digits: 2024 prints
            // as 24 for "yy".
            value = time.tm_year + 1900;
            if (run == 2)
                value %= 100;
            break;
        case 'M':
            // tm_mon starts at 0 for January.
            value = time.tm_mon + 1;
            break;
        case 'd':
            value = time.tm_mday;
            break;
        case 'H':
            value = time.tm_hour;
            break;
        case 'm':
            value = time.tm_min;
            break;
        case 's':
            value = time.tm_sec;
            break;
        default:
            text.append(pattern.substr(i, run));
            i += run;
            // Literal text is already appended, so the number formatting below is skipped.
            continue;
        }
        // A run of two or more pads to two digits and no further: 9 prints as "9" for "H" and as
        // "09" for "HH", while the year 2024 is printed whole.
        std::string digits = run >= 2 && value < 100 ? twoDigits(value) : std::to_string(value);
        text += digits;
        i += run;
    }
    return text;
}

std::tm localNow()
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(foundation::clock().wallNow());
    std::tm local {};
    // This uses the device's time zone, unlike the fixed UTC+8 of TarvoSDKTime.
    localtime_r(&seconds, &local);
    return local;
}

bool isPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

} // namespace

TarvoSDKUtils& TarvoSDKUtils::getSharedInstance()
{
    // Leaked on purpose: the SDK's state lives as long as the process.
    static auto* utils = new TarvoSDKUtils;
    return *utils;
}

TarvoSDKUtils::TarvoSDKUtils() = default;

TarvoSDKUtils::~TarvoSDKUtils()
{
    stopLastingToast();
}

void TarvoSDKUtils::TarvoSDKSetPackageIdUtils(const nlohmann::json& packageId)
{
    // A non-empty id set here takes precedence over the Info dictionary, because the getter
    // returns the member first.
    TarvoSDKPackageID = tarvoSDKTextForm(&packageId);
}

void TarvoSDKUtils::TarvoSDKSetNewParamsUtils(const nlohmann::json& packageId, const nlohmann::json& appId,
    const nlohmann::json& appSecret)
{
    TarvoSDKPackageID = tarvoSDKTextForm(&packageId);
    TarvoSDKAppID = tarvoSDKTextForm(&appId);
    AppSecretTarvoSDK = tarvoSDKTextForm(&appSecret);
}

std::string TarvoSDKUtils::getTarvoSDKInfoPlist_PackageId()
{
    if (!TarvoSDKPackageID.empty())
        return TarvoSDKPackageID;
    // COMPAT: without an Info entry the id is the text "(null)", which the
    // servers have always received.
    const nlohmann::json params = infoParamsObject();
    // The result is kept even when the entry is missing, since "(null)" is not empty; after that
    // only the setters change it.
    TarvoSDKPackageID = tarvoSDKTextForm(member(params, "TarvoSDK_GamePackageId"));
    return TarvoSDKPackageID;
}

bool TarvoSDKUtils::getTarvoSDKInfoPlist_Landscape()
{
    const nlohmann::json params = infoParamsObject();
    const nlohmann::json* landscape = member(params, "TarvoSDK_landscape");
    if (landscape && landscape->is_string()) {
        const std::string& text = landscape->get_ref<const std::string&>();
        // The empty text is excluded because strchr would match its terminating zero. "YES" and
        // "1" mean landscape, "NO" and "0" do not.
        return !text.empty() && std::strchr("YyTt123456789", text[0]) != nullptr;
    }
    return storedInteger(landscape) != 0;
}

std::string TarvoSDKUtils::getTarvoSDKCpChannelId()
{
    // The id lies three levels deep in the stored reply. Each step passes null on when its level
    // is missing, so a reply that has not arrived or is incomplete ends at the default "1".
    const nlohmann::json* info = member(ymResTarvoSDKDic, tarvoSDKStr("TarvoSDKcpchannelinfo"));
    const nlohmann::json* data = info ? member(*info, tarvoSDKStr("TarvoSDKdata")) : nullptr;
    const nlohmann::json* channelId = data ? member(*data, tarvoSDKStr("TarvoSDKCpChannelId")) : nullptr;
    if (!channelId || channelId->is_null())
        return "1";
    return tarvoSDKTextForm(channelId);
}

void TarvoSDKUtils::setTarvoSDKUserInfo(const std::optional<std::string>& name, const std::optional<std::string>& userId,
    const std::optional<std::string>& password, const std::optional<std::string>& token)
{
    // COMPAT: an absent value becomes "(null)", as servers have always seen it.
    TarvoSDKUserName = name.value_or("(null)");
    TarvoSDKUserId = userId.value_or("(null)");
    TarvoSDKPassWord = password.value_or("(null)");
    TarvoSDKToken = token.value_or("(null)");
}

// Settles the advertising identifier and reports it through the callback. Without a minimum
// version it finishes at once; on a system at or above that version it asks for permission first;
// on an older one it goes by the advertising tracking switch. All three ways end in finish.
void TarvoSDKUtils::initTarvoSDKIDFA(const std::optional<std::string>& minimumVersion, IdfaCallback callback)
{
    // The table's default is set first, so it is what the callback receives when tracking is
    // refused or the platform has only the zero identifier.
    TarvoSDKIdfa = tarvoSDKStr("TarvoSDKIdfaZero");
    foundation::systemLog("TarvoSDK sys_version = " + minimumVersion.value_or("(null)"));
    // The permission answer can arrive after this object is gone. The weak pointer shows that, and
    // it has to be tested before finish touches any member.
    std::weak_ptr<int> alive = m_alive;
    auto finish = [this, alive, callback = std::move(callback)](bool allowed) {
        if (alive.expired())
            return;
        const std::string identifier = foundation::Tracking::shared().advertisingIdentifier();
        if (allowed && identifier != foundation::Tracking::kZeroIdentifier)
            TarvoSDKIdfa = identifier;
        // The code is "0" whether or not tracking was allowed, so the caller has to look at the
        // identifier itself.
        if (callback)
            callback({ { tarvoSDKStr("TarvoSDKcode"), "0" }, { tarvoSDKStr("TarvoSDKmessage"), TarvoSDKIdfa } });
    };
    foundation::Tracking& tracking = foundation::Tracking::shared();
    if (!minimumVersion || minimumVersion->empty()) {
        // No prompt: the identifier is whatever the platform hands out now,
        // which is the zero text unless tracking was allowed before.
        finish(true);
        return;
    }
    if (needRequestTarvoSDKTrackingAuthorization(*minimumVersion)) {
        // finish is captured by copy because this method may have returned before the user
        // answers.
        tracking.requestTrackingAuthorization([finish](foundation::TrackingAuthorizationStatus status) {
            const bool authorized = status == foundation::TrackingAuthorizationStatus::Authorized;
            if (!authorized)
                foundation::systemLog("TarvoSDK 请在设置-隐私-Tracking中允许App请求跟踪");
            finish(authorized);
        });
        return;
    }
    const bool enabled = tracking.isAdvertisingTrackingEnabled();
    if (!enabled)
        foundation::systemLog("TarvoSDK 请在设置-隐私-广告中打开广告跟踪功能");
    finish(enabled);
}

bool TarvoSDKUtils::needRequestTarvoSDKTrackingAuthorization(std::string_view minimumVersion) const
{
    std::vector<long> system = versionParts(foundation::Device::current().systemVersion());
    std::vector<long> minimum = versionParts(minimumVersion);
    const size_t count = std::max(system.size(), minimum.size());
    // Both lists are padded with zeros to one length, since a shorter vector would otherwise order
    // before a longer one: 14.5 would count as lower than 14.5.0. Parts compare as numbers, so
    // 14.10 is above 14.5.
    system.resize(count, 0);
    minimum.resize(count, 0);
    return system >= minimum;
}

std::optional<std::string> TarvoSDKUtils::keychainIdentifier(const char* key,
    const std::function<std::optional<std::string>()>& make)
{
    return TarvoSDKKeyChain::readOrSaveTarvoSDKKeychainValue(key, make);
}

std::optional<std::string> TarvoSDKUtils::getTarvoSDKIdfv()
{
    // The first vendor identifier is saved and returned from then on, even if the platform later
    // reports another one.
    return keychainIdentifier(kKeychainIdfv, []() -> std::optional<std::string> {
        std::string vendorId = foundation::Device::current().identifierForVendor();
        // Nothing is saved for an empty identifier, so a later call asks the platform again.
        if (vendorId.empty())
            return std::nullopt;
        return vendorId;
    });
}

std::optional<std::string> TarvoSDKUtils::getTarvoSDKUUID()
{
    // A UUID is generated only while the keychain has none, which keeps the value the same between
    // launches.
    return keychainIdentifier(kKeychainUuid, [] { return foundation::makeUuid(); });
}

std::optional<std::string> TarvoSDKUtils::installMarkerPath()
{
    const std::string name = getTarvoSDKInfoPlist_PackageId() + tarvoSDKStr("TarvoSDKPlistType");
    // The package id comes from the host or the Info dictionary; a name that
    // would lead out of Documents is refused.
    if (!isPlainFileName(name)) {
        foundation::systemLog("TarvoSDK the install marker name is not a file name: " + name);
        return std::nullopt;
    }
    return foundation::documentsDirectory() + "/" + name;
}

bool TarvoSDKUtils::checkTarvoSDKInstalled()
{
    auto path = installMarkerPath();
    // A refused name and a marker that cannot be read both count as not installed.
    auto marker = path ? foundation::readPropertyList(*path) : std::nullopt;
    if (!marker)
        return false;
    // The marker is written as the text "1"; storedInteger accepts that as well as a number.
    return storedInteger(member(*marker, tarvoSDKStr("TarvoSDKInstallLow"))) == 1;
}

void TarvoSDKUtils::saveTarvoSDKInstalledFlag()
{
    auto path = installMarkerPath();
    if (!path)
        return;
    const nlohmann::json marker = { { tarvoSDKStr("TarvoSDKInstallLow"), "1" } };
    // A failed write is only logged, so the caller is not told.
    if (!foundation::writePropertyList(*path, marker))
        foundation::systemLog("TarvoSDK the install marker was not saved");
}

std::string TarvoSDKUtils::getTarvoSDKTimestamp() const
{
    const auto sinceEpoch = foundation::clock().wallNow().time_since_epoch();
    const double seconds = std::chrono::duration<double>(sinceEpoch).count();
    char text[32];
    // A precision of 0 rounds to the nearest second instead of cutting off: 1700000000.6 gives
    // "1700000001".
    std::snprintf(text, sizeof text, "%0.f", seconds);
    return text;
}

std::string TarvoSDKUtils::getTarvoSDKTimeFormate() const
{
    // The pattern comes from the string table; if it is missing, the result is an empty text.
    return formatDate(tarvoSDKStr("TarvoSDKYYYYMMdd"), localNow());
}

int TarvoSDKUtils::getTarvoSDKTimeDay() const
{
    // The result is the leading number of the formatted time, not a day count: with the pattern
    // "HH", nine o'clock is formatted as "09" and returned as 9. Without a pattern it is 0.
    const std::string text = formatDate(tarvoSDKStr("TarvoSDKHH"), localNow());
    int hour = 0;
    std::from_chars(text.data(), text.data() + text.size(), hour);
    return hour;
}

std::string TarvoSDKUtils::TarvoSDKMd5(std::string_view text)
{
    // The digest covers the text up to its first zero byte, as C text would.
    const size_t length = std::min(text.size(), text.find('\0'));
    return foundation::md5HexLower(text.data(), length);
}

void TarvoSDKUtils::applicationDidBecomeActive()
{
    // Coming to the front raises the flag only if the heartbeat queue exists, so activation alone
    // does not mark a heartbeat as running.
    if (heartQueueTarvoSDK)
        isTarvoSDKHearting = true;
}

void TarvoSDKUtils::applicationWillResignActive()
{
    // Only the flag is lowered here; the queue itself is kept, which lets the next activation
    // raise the flag again.
    if (heartQueueTarvoSDK)
        isTarvoSDKHearting = false;
}
