#pragma once

#include <optional>
#include <string>

// Device questions of the channel SDK's reports, answered from the device's
// facts; no state of its own beyond two keychain items that, once saved, are
// never replaced. Main thread, or report building.
class TarvoSDKDeviceInfo {
public:
    // A phone from system 11.0 on whose first window has a bottom safe-area
    // inset above 0.
    static bool isIPhoneNotchScreenTarvoSDK();
    // The first window's safe-area inset on the side the status bar's
    // orientation puts the notch; 0 below system 11.0 or without a window.
    static double getIPhoneNotchScreenHeightTarvoSDK();

    static std::string getTarvoSDKNetIsp();
    static std::string getTarvoSDKNetworktype();
    static std::string getTarvoSDKSystemVersion();
    static std::string getTarvoSDKMac();
    static std::string getTarvoSDKPhoneUserName();
    static std::string getTarvoSDKDeviceName();
    static std::string getTarvoSDKDeviceModel();
    static std::string getTarvoSDKLocalPhoneModel();

    // The advertising identifier as the device gives it, without asking.
    static std::string getTarvoSDKIdfa();
    // The vendor id kept in the keychain, saved there on first use.
    static std::optional<std::string> getTarvoSDKIdfv();
    // A random id kept in the keychain, made on first use.
    static std::optional<std::string> getTarvoSDKUUID();
    // The vendor id, else the random id.
    static std::optional<std::string> getTarvoSDKDistinctId();
    // The main screen's size in pixels.
    static long getTarvoSDKScreenWidth();
    static long getTarvoSDKScreenHeight();
    static std::string getTarvoSDKDeviceType();
    // The time zone's offset in whole hours, truncated toward zero.
    static long timeTarvoSDKZone();
    // The first preferred language (or the locale's) without its region.
    static std::string languageTarvoSDK();
};
