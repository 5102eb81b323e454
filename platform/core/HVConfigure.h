#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The platform SDK's configuration: the three values registration gives (app
// id, game id, orientation mask) and every constant the SDK derives from them
// or reads from the bundle's settings. Class methods only; main thread.
class HVConfigure {
public:
    // Nil before registration.
    static std::optional<std::string> appId();
    static void setAppId(std::optional<std::string> appId);
    static std::optional<std::string> gameId();
    static void setGameId(std::optional<std::string> gameId);
    // 2 portrait, 24 landscape; 0 before registration.
    static uint64_t orientationMask();
    static void setOrientationMask(uint64_t mask);

    // The IM application id, from the setting "platform.timAppId".
    static int32_t TIMAppId();

    static double interfaceWindowLevel();
    static int64_t interfaceWindowTag();
    static double suspensionWindowLevel();
    static int64_t suspensionWindowTag();
    static double pointTouchWindowLevel();
    static int64_t pointTouchWindowTag();
    static double recordTouchWindowLevel();
    static int64_t recordTouchWindowTag();

    static std::string currentVersion();
    // The app's short version (Info's "CFBundleShortVersionString").
    static std::string gameVersion();

    // The user's channel in states 3 and 4 when it is not empty, else the
    // channel the check saved, else "cps001".
    static std::string chanelName();
    static std::string channelSavedKey();
    // The first entry of the bundle's "WCAppInfo/Channel" folder, else
    // "cps001". Nothing in the SDK calls it.
    static std::string readChanelName();
    static std::string deviceType();

    // The device id kept in the keychain; nil when none is stored.
    static std::optional<std::string> imei();
    // Creates and stores the device id when there is none (from the
    // advertising identifier when tracking is allowed, else a new UUID) and
    // reports the ad event "active" unless the id came from the advertising
    // identifier. Called once when the first-launch agreement is accepted.
    static void storagedImei();

    static std::string wxPayScheme();
    static std::string aliPayScheme();
    static std::string unionPayScheme();
    static std::string sdkCallScheme();
    // "hovanesdk.wePay" + game id + "." + the platform's web domain.
    static std::string wxPayH5Refer();
    static std::string gameBoxScheme();

    // Forgets the registration values. Test only.
    static void resetForTesting();
};
