/*
 * Gathers facts about the device into one JSON object and returns it as text for the attribution
 * reports. getTarvoSDKIdfbInfo asks one method per field, and each turns a system fact into text,
 * a fallback such as "0" or "-1", or nullopt. The carrier is the one slow fact: it is looked up on
 * a serial queue while the caller waits for a limited time on a shared, locked record. The single
 * instance holds just that wait time, so changing it affects later fingerprints as well.
 */
#include "channel/startup/TarvoSDKIdfbTools.h"

#include "channel/core/TarvoSDKReply.h"
#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKUtils.h"

#include "os/foundation/Crypto.h"
#include "os/foundation/Device.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SerialQueue.h"
#include "os/foundation/SystemLog.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// The length of the prefix that an update-volume mount source starts with.
constexpr std::string_view kUpdateVolumeMark = "com.apple.os.update-";

std::string chinaMobileNetworkName(const std::string& code)
{
    static const std::pair<const char*, const char*> kNames[] = {
        { "00", "中国移动" }, { "02", "中国移动" }, { "07", "中国移动" }, { "08", "中国移动" },
        { "01", "中国联通" }, { "06", "中国联通" }, { "09", "中国联通" },
        { "03", "中国电信" }, { "05", "中国电信" }, { "11", "中国电信" },
        { "04", "中国卫通" }, { "20", "中国铁通" },
    };
    // The codes are compared as text, so the leading zero counts: "01" is found, "1" is not. A
    // code outside the table gives an empty name, which tarvoSDKCarrierName turns into "unknown".
    for (const auto& [networkCode, name] : kNames)
        if (code == networkCode)
            return name;
    return {};
}

// The provider the lookup names: from 12.1 on, the first SIM slot's (by its
// service key), or the last slot's when the first has no network code;
// otherwise, or without slots, the subscriber's.
std::optional<foundation::CellularProvider> lookupProvider()
{
    const foundation::Device& device = foundation::Device::current();
    const float version = std::strtof(device.systemVersion().c_str(), nullptr);
    auto providers = device.serviceSubscriberCellularProviders();
    // strtof and the f suffix round 12.1 to the same float, so "12.1" and "12.1.4" both pass. The
    // empty check keeps begin() and rbegin() valid below.
    if (version >= 12.1f && !providers.empty()) {
        const foundation::CellularProvider& first = providers.begin()->second;
        // With a single slot both ends are the same entry, so the provider returned can still lack
        // a network code.
        return first.mobileNetworkCode.empty() ? providers.rbegin()->second : first;
    }
    return device.subscriberCellularProvider();
}

// The state a lookup shares with its caller, which may stop waiting first.
struct CarrierLookup {
    std::mutex mutex;
    std::condition_variable ended;
    // Empty until the lookup has ended; the waiting side tests this value, so it must be set under
    // the mutex.
    std::optional<std::string> name;
};

std::string printed(const char* format, auto... values)
{
    // snprintf cuts longer text at 63 characters; a 64-bit integer needs at most 20, so the
    // numbers printed here fit.
    char text[64];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

} // namespace

std::string tarvoSDKCarrierName()
{
    std::string name;
    if (auto provider = lookupProvider()) {
        // Both conditions must hold for the table to be used. A matching country code with an
        // empty network code falls through to the provider's own name.
        if (provider->mobileCountryCode == tarvoSDKStr("TarvoSDK460") && !provider->mobileNetworkCode.empty())
            name = chinaMobileNetworkName(provider->mobileNetworkCode);
        else
            name = provider->carrierName;
    }
    return name.empty() ? "unknown" : name;
}

TarvoSDKIdfbTools& TarvoSDKIdfbTools::instance()
{
    static TarvoSDKIdfbTools tools;
    return tools;
}

std::string TarvoSDKIdfbTools::getTarvoSDKIdfbInfo()
{
    // The default JSON object sorts its keys, so the order of the calls below does not show in the
    // text.
    nlohmann::json fields = nlohmann::json::object();
    tarvoSDKSetKnownField(fields, "TarvoSDKbootTimeInSec", bootTarvoSDKTimeInSec());
    tarvoSDKSetKnownField(fields, "TarvoSDKcountryCode", countryTarvoSDKCode());
    tarvoSDKSetKnownField(fields, "TarvoSDKlanguage", langTarvoSDKuage());
    tarvoSDKSetKnownField(fields, "TarvoSDKdevicename2", deviceTarvoSDKName());
    tarvoSDKSetKnownField(fields, "TarvoSDKsystemVersion", systemTarvoSDKVersion());
    tarvoSDKSetKnownField(fields, "TarvoSDKmachine", machTarvoSDKine());
    tarvoSDKSetKnownField(fields, "TarvoSDKcarrierInfo", carrierTarvoSDKInfo());
    tarvoSDKSetKnownField(fields, "TarvoSDKmemory", memTarvoSDKory());
    tarvoSDKSetKnownField(fields, "TarvoSDKdisk", diTarvoSDKsk());
    tarvoSDKSetKnownField(fields, "TarvoSDKsysFileTime", sysFileTarvoSDKTime());
    tarvoSDKSetKnownField(fields, "TarvoSDKmodel", modTarvoSDKel());
    tarvoSDKSetKnownField(fields, "TarvoSDKtimeZone", timeTarvoSDKZone());
    tarvoSDKSetKnownField(fields, "TarvoSDKMntId", mntIdTarvoSDK());
    tarvoSDKSetKnownField(fields, "TarvoSDKDeviceInitTime", deviceInitTimeTarvoSDK());
    // By default dump throws on invalid UTF-8. The replace handler writes U+FFFD instead, so a
    // malformed name from the system cannot stop the report.
    const std::string text = fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    foundation::systemLog("TarvoSDK Idfb dic = " + fields.dump(4, ' ', false, nlohmann::json::error_handler_t::replace));
    foundation::systemLog("TarvoSDKIdfbJsonStr==" + text);
    return text;
}

std::optional<std::string> TarvoSDKIdfbTools::bootTarvoSDKTimeInSec() const
{
    const auto seconds = foundation::Device::current().bootTimeSeconds();
    return seconds ? printed("%ld", *seconds) : "0";
}

std::optional<std::string> TarvoSDKIdfbTools::countryTarvoSDKCode() const
{
    return foundation::Device::current().localeCountryCode();
}

// Keeps the region, as in "en-US", unlike TarvoSDKDeviceInfo::languageTarvoSDK, which cuts it off.
std::optional<std::string> TarvoSDKIdfbTools::langTarvoSDKuage() const
{
    const foundation::Device& device = foundation::Device::current();
    const auto languages = device.preferredLanguages();
    return languages.empty() ? device.localeLanguageCode() : languages.front();
}

std::optional<std::string> TarvoSDKIdfbTools::deviceTarvoSDKName() const
{
    const std::string name = foundation::Device::current().name();
    // Returning nullopt leaves the field out; hashing an empty name would give the same digest for
    // every unnamed device.
    if (name.empty())
        return std::nullopt;
    return TarvoSDKUtils::TarvoSDKMd5(name);
}

std::optional<std::string> TarvoSDKIdfbTools::systemTarvoSDKVersion() const
{
    return foundation::Device::current().systemVersion();
}

std::optional<std::string> TarvoSDKIdfbTools::machTarvoSDKine() const
{
    return foundation::Device::current().machine();
}

// Runs the lookup on the queue and blocks the caller until it ends or m_carrierWait has passed.
// The queue is serial, so a lookup that overruns also holds up the next one, whose caller may then
// time out as well.
std::optional<std::string> TarvoSDKIdfbTools::carrierTarvoSDKInfo()
{
    // Made once and kept for the process: a lookup that outlasts its wait
    // still runs on it after the caller has gone.
    static foundation::SerialQueue* const queue
        = new foundation::SerialQueue(tarvoSDKStr("TarvoSDKcomcarr") + "<TarvoSDKIdfbTools>");
    auto lookup = std::make_shared<CarrierLookup>();
    // The shared pointer is captured by value: after a timeout the caller's copy is gone, and the
    // task still needs the mutex and the condition variable.
    queue->async([lookup] {
        std::string name = tarvoSDKCarrierName();
        // The lock is taken only after the slow lookup. Held during it, it would keep wait_for
        // from returning on time, since the wait must regain the mutex first.
        std::lock_guard lock(lookup->mutex);
        lookup->name = std::move(name);
        lookup->ended.notify_all();
    });
    std::unique_lock lock(lookup->mutex);
    // The predicate covers a lookup that ended before the wait began, whose notification would be
    // missed, and spurious wakeups. After a timeout name is still empty and is returned as
    // nullopt.
    lookup->ended.wait_for(lock, m_carrierWait, [&] { return lookup->name.has_value(); });
    return lookup->name;
}

std::optional<std::string> TarvoSDKIdfbTools::memTarvoSDKory() const
{
    return printed("%lld", static_cast<long long>(foundation::Device::current().physicalMemory()));
}

std::optional<std::string> TarvoSDKIdfbTools::diTarvoSDKsk() const
{
    // An unknown size is reported as "-1", so this field is present even when the file system
    // cannot be asked.
    const auto size = foundation::Device::current().fileSystemSize(foundation::homeDirectory());
    if (!size || *size < 0)
        return "-1";
    return printed("%lld", static_cast<long long>(*size));
}

std::optional<std::string> TarvoSDKIdfbTools::sysFileTarvoSDKTime() const
{
    // The string table holds the path in Base64. A text that does not decode, or a path without a
    // birth time, leaves the field out.
    const auto bytes = foundation::base64Decode(tarvoSDKStr("TarvoSDKIdfbInfomation"));
    if (!bytes)
        return std::nullopt;
    const std::string path(bytes->begin(), bytes->end());
    const auto time = foundation::Device::current().birthTime(path);
    if (!time)
        return std::nullopt;
    // %f prints six decimals: 1600000000 s and 500000000 ns give "1600000000.500000".
    return printed("%f", static_cast<double>(time->tv_sec) + static_cast<double>(time->tv_nsec) / 1e9);
}

std::optional<std::string> TarvoSDKIdfbTools::modTarvoSDKel() const
{
    return foundation::Device::current().hardwareModel();
}

// The offset is in seconds here, 28800 for GMT+8, where TarvoSDKDeviceInfo reports whole hours.
std::optional<std::string> TarvoSDKIdfbTools::timeTarvoSDKZone() const
{
    return printed("%ld", foundation::Device::current().timeZoneSecondsFromGMT());
}

std::optional<std::string> TarvoSDKIdfbTools::mntIdTarvoSDK() const
{
    const auto source = foundation::Device::current().rootMountSource();
    // No mount source, or one without the mark, gives an empty text rather than nullopt, so the
    // field counts as present.
    if (!source || source->find(kUpdateVolumeMark) == std::string::npos)
        return "";
    return source->substr(kUpdateVolumeMark.size());
}

std::optional<std::string> TarvoSDKIdfbTools::deviceInitTimeTarvoSDK() const
{
    const auto time = foundation::Device::current().birthTime("/var/mobile");
    if (!time)
        return "";
    // The nanoseconds are padded to nine digits, for 5 ns after second 12 must read
    // "12.000000005"; unpadded it would read as 12.5.
    return printed("%ld.%09ld", static_cast<long>(time->tv_sec), time->tv_nsec);
}
