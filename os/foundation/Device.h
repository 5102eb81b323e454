#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

enum class UserInterfaceIdiom { Phone, Pad };

// A cellular provider as the telephony service describes the subscriber's
// SIM. A code the provider does not give is empty.
struct CellularProvider {
    std::string carrierName;
    std::string mobileCountryCode;
    std::string mobileNetworkCode;
    std::string isoCountryCode;
};

// What the app may ask about the device it runs on. The answers are settings
// with the defaults of a current phone; the programs and tests change them
// with the setters. Every method is callable from any thread.
class Device {
public:
    // The process's device, which lives as long as the process.
    static Device& current();

    Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    std::string model() const; // "iPhone"
    void setModel(std::string model);
    std::string systemName() const; // "iOS"
    void setSystemName(std::string name);
    std::string systemVersion() const; // "16.0"
    void setSystemVersion(std::string version);
    UserInterfaceIdiom userInterfaceIdiom() const; // Phone
    void setUserInterfaceIdiom(UserInterfaceIdiom idiom);
    // The hardware model name, as "hw.machine" gives it: "iPhone14,2".
    std::string machine() const;
    void setMachine(std::string machine);

    // The name the user gave the device: "iPhone".
    std::string name() const;
    void setName(std::string name);
    // The model's name in the user's language: "iPhone".
    std::string localizedModel() const;
    void setLocalizedModel(std::string model);

    // The telephony facts. A Linux machine has no SIM, so by default there is
    // no provider; tests and the programs set them. The single provider is
    // the subscriber's; the map holds one provider per service (SIM slot),
    // keyed by the service's identifier.
    std::optional<CellularProvider> subscriberCellularProvider() const;
    void setSubscriberCellularProvider(std::optional<CellularProvider> provider);
    std::map<std::string, CellularProvider> serviceSubscriberCellularProviders() const;
    void setServiceSubscriberCellularProviders(std::map<std::string, CellularProvider> providers);

    // An upper-case random (version 4) UUID made the first time it is asked
    // for and kept in a file in the sandbox's Library folder, so that it stays
    // the same across launches. When the file cannot be written the id is
    // still returned, and a log line says it will not last.
    std::string identifierForVendor() const;
    // Replaces the id for this process only; the stored one is left as is.
    void setIdentifierForVendor(std::string identifier);

    // The user's locale and languages, read from the process environment
    // (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) unless set. The country code is
    // the locale's region ("CN" of "zh_CN.UTF-8"), empty when it has none; the
    // language code its language ("zh"), "en" for the C locale. The preferred
    // languages are language tags ("zh-Hans-CN"), first the most preferred.
    std::string localeCountryCode() const;
    void setLocaleCountryCode(std::string code);
    std::string localeLanguageCode() const;
    void setLocaleLanguageCode(std::string code);
    std::vector<std::string> preferredLanguages() const;
    void setPreferredLanguages(std::vector<std::string> languages);
    // The system time zone's offset from GMT in seconds, east positive, at
    // the current time (daylight saving included) unless set.
    long timeZoneSecondsFromGMT() const;
    void setTimeZoneSecondsFromGMT(long seconds);

    // Facts of the machine, read from Linux unless set; a fact that cannot be
    // read is absent. The boot time is the kernel's (btime of /proc/stat) in
    // seconds since 1970; the memory is the physical memory in bytes; the
    // file-system size is the total size in bytes of the file system that
    // holds the path; the birth time is the path's creation time; the root
    // mount source is the device or name mounted at "/".
    std::optional<long> bootTimeSeconds() const;
    void setBootTimeSeconds(std::optional<long> seconds);
    int64_t physicalMemory() const;
    void setPhysicalMemory(int64_t bytes);
    std::optional<int64_t> fileSystemSize(const std::string& path) const;
    void setFileSystemSize(std::optional<int64_t> bytes);
    std::optional<timespec> birthTime(const std::string& path) const;
    // Sets the answer for one path; an absent time makes the path unreadable.
    void setBirthTime(const std::string& path, std::optional<timespec> time);
    std::optional<std::string> rootMountSource() const;
    void setRootMountSource(std::optional<std::string> source);
    // The search-ads attribution token the store would give this install;
    // none by default, as on a device that came from no ad.
    std::optional<std::string> searchAdsAttributionToken() const;
    void setSearchAdsAttributionToken(std::optional<std::string> token);
    // The board's model name, as "hw.model" gives it: "D63AP".
    std::string hardwareModel() const;
    void setHardwareModel(std::string model);

private:
    mutable std::mutex m_mutex;
    std::string m_model = "iPhone";
    std::string m_systemName = "iOS";
    std::string m_systemVersion = "16.0";
    UserInterfaceIdiom m_idiom = UserInterfaceIdiom::Phone;
    std::string m_machine = "iPhone14,2";
    mutable std::optional<std::string> m_identifierForVendor;
    std::string m_name = "iPhone";
    std::string m_localizedModel = "iPhone";
    std::optional<CellularProvider> m_subscriberProvider;
    std::map<std::string, CellularProvider> m_serviceProviders;
    std::optional<std::string> m_countryCode;
    std::optional<std::string> m_languageCode;
    std::optional<std::vector<std::string>> m_preferredLanguages;
    std::optional<long> m_timeZoneSeconds;
    std::optional<std::optional<long>> m_bootTime;
    std::optional<int64_t> m_physicalMemory;
    std::optional<std::optional<int64_t>> m_fileSystemSize;
    std::map<std::string, std::optional<timespec>> m_birthTimes;
    std::optional<std::optional<std::string>> m_rootMountSource;
    std::string m_hardwareModel = "D63AP";
    std::optional<std::string> m_searchAdsToken;
};

} // namespace foundation
