#pragma once

#include <chrono>
#include <optional>
#include <string>

// The device fingerprint that the install and register attribution reports
// carry: a compact JSON object of device facts, one text value per field,
// named by the channel string table. Call on the main thread or from report
// building; getTarvoSDKIdfbInfo blocks up to half a second for the carrier.
class TarvoSDKIdfbTools {
public:
    static TarvoSDKIdfbTools& instance();

    // The fingerprint as compact JSON; a field whose value is absent is left
    // out.
    std::string getTarvoSDKIdfbInfo();

    // One method per field; nullopt is an absent value.
    std::optional<std::string> bootTarvoSDKTimeInSec() const;
    std::optional<std::string> countryTarvoSDKCode() const;
    std::optional<std::string> langTarvoSDKuage() const;
    std::optional<std::string> deviceTarvoSDKName() const;
    std::optional<std::string> systemTarvoSDKVersion() const;
    std::optional<std::string> machTarvoSDKine() const;
    // The carrier's name, "unknown" when there is none; nullopt when the
    // lookup on the carrier queue did not end within half a second.
    std::optional<std::string> carrierTarvoSDKInfo();
    std::optional<std::string> memTarvoSDKory() const;
    std::optional<std::string> diTarvoSDKsk() const;
    std::optional<std::string> sysFileTarvoSDKTime() const;
    std::optional<std::string> modTarvoSDKel() const;
    std::optional<std::string> timeTarvoSDKZone() const;
    std::optional<std::string> mntIdTarvoSDK() const;
    std::optional<std::string> deviceInitTimeTarvoSDK() const;

    // How long a fingerprint waits for the carrier lookup: half a second.
    // Tests lengthen it so that a busy machine does not drop the field.
    void setCarrierWait(std::chrono::milliseconds wait) { m_carrierWait = wait; }

private:
    TarvoSDKIdfbTools() = default;

    std::chrono::milliseconds m_carrierWait { 500 };
};

// The carrier's name from the device's telephony facts, as the carrier
// lookup finds it: a Chinese provider is named by its network code, another
// by its own name, and no name at all gives "unknown".
std::string tarvoSDKCarrierName();
