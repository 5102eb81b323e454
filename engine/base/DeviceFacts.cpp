/*
 * Answers questions about the device and the installed app. The system version is parsed from text
 * and kept in an atomic, where 0 means not yet read. The signing check keeps nothing: it reads the
 * bundled profile, cuts out the property list and looks up one entitlement, and a failure at any
 * step gives false.
 */
#include "engine/base/DeviceFacts.h"

#include "engine/base/PropertyListXml.h"
#include "os/foundation/Bundle.h"
#include "os/foundation/Device.h"
#include "os/foundation/FileIO.h"

#include <atomic>
#include <string>

namespace ostrel {
namespace {

// 0 until the version has been read.
std::atomic<uint32_t> g_systemVersionNumber{0};

// The leading decimal digits of a version part as a number ("3b1" is 3).
uint32_t leadingNumber(std::string_view part)
{
    uint32_t value = 0;
    for (char c : part) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value;
}

// "16.4.1" gives 0x10040001. Parts after the third are ignored, and "16" alone leaves minor and
// patch at 0. The fields stay apart as long as minor is below 256 and patch below 65536.
uint32_t packVersion(std::string_view version)
{
    uint32_t parts[3] = {0, 0, 0};
    for (uint32_t& part : parts) {
        const size_t dot = version.find('.');
        part = leadingNumber(version.substr(0, dot));
        if (dot == std::string_view::npos)
            break;
        version.remove_prefix(dot + 1);
    }
    return (parts[0] << 24) + (parts[1] << 16) + parts[2];
}

bool entitlementIsSet(const rapidjson::Value& plist, const char* name)
{
    if (!plist.IsObject())
        return false;
    const auto entitlements = plist.FindMember("Entitlements");
    if (entitlements == plist.MemberEnd() || !entitlements->value.IsObject())
        return false;
    const auto entry = entitlements->value.FindMember(name);
    if (entry == entitlements->value.MemberEnd())
        return false;
    // The entitlement may be a boolean or a number, where nonzero counts as set. Other types,
    // strings included, count as not set.
    const rapidjson::Value& value = entry->value;
    if (value.IsBool())
        return value.GetBool();
    if (value.IsInt64())
        return value.GetInt64() != 0;
    if (value.IsDouble())
        return value.GetDouble() != 0;
    return false;
}

} // namespace

uint32_t systemVersionNumber()
{
    // Two threads may both find 0 and parse the version; they store the same number, and no other
    // data depends on it, so relaxed order is enough.
    uint32_t number = g_systemVersionNumber.load(std::memory_order_relaxed);
    if (number == 0) {
        number = packVersion(foundation::Device::current().systemVersion());
        g_systemVersionNumber.store(number, std::memory_order_relaxed);
    }
    return number;
}

void resetSystemVersionNumberForTesting()
{
    g_systemVersionNumber.store(0, std::memory_order_relaxed);
}

std::string_view cpuArchitecture()
{
    return "arm64";
}

bool isDevelopmentSigned()
{
    const std::optional<std::string> path = foundation::Bundle::mainBundle().pathForResource("embedded", "mobileprovision");
    if (!path)
        return false;
    foundation::FileError error;
    const std::optional<std::string> profile = foundation::readFileContents(*path, error);
    if (!profile)
        return false;
    // The profile is a signed binary envelope around an XML property list.
    static constexpr std::string_view kEnd = "</plist>";
    const size_t begin = profile->find("<plist");
    // When the opening tag is missing, end takes over npos from begin, so the one test below
    // covers both tags.
    const size_t end = begin == std::string::npos ? begin : profile->find(kEnd, begin);
    if (end == std::string::npos)
        return false;
    rapidjson::Document plist;
    // The length includes the closing tag, because the parser needs the whole element.
    const std::string_view xml = std::string_view(*profile).substr(begin, end + kEnd.size() - begin);
    return parseXmlPropertyList(xml, plist) && entitlementIsSet(plist, "get-task-allow");
}

} // namespace ostrel
