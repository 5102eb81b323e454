#pragma once

#include "platform/core/HVNetwork.h"
#include "platform/core/HVNetworkEndpoints.h"

#include <functional>
#include <string>

// The success block of every platform request: success (code 200 only), the
// code, the message, the whole decoded reply and its "data" member (an empty
// object when missing; whatever else the server put there, unchanged).
using HVRequestSuccessBlock = std::function<void(bool success, int code, const std::string& msg,
    const nlohmann::json& responseObject, const nlohmann::json& data)>;
// The failure block: the transport's error.
using HVRequestFailureBlock = std::function<void(const HVError& error)>;

// The platform API client: one request method per path, the reply envelope
// {"code", "msg", "data"}, the common toasts and the debug log. Class methods
// only; main thread. Blocks run on the main queue; a null block is skipped.
class HVNetworkHelper {
public:
    // "<scheme>://<platform API host>/sdk/", from the bundle's settings.
    static std::string baseUrl();
    // "<scheme>://<platform web host>", the site of the platform's web pages:
    // the scheme is the setting platform.webScheme, https when unset.
    static std::string webOrigin();

    // Sends to the base URL followed by path.
    static HVRequestTask POST(const std::string& path, const HVParameters& parameters, HVBodyEncoding encoding,
        HVRequestSuccessBlock success, HVRequestFailureBlock failure);

    // Reads the envelope, shows the warning or error toast and calls handler.
    static void commonSuccessDataWithObject(const nlohmann::json& responseObject, const HVRequestSuccessBlock& handler);
    // Hides the HUD, shows "请求失败！" unless the request was cancelled, and
    // calls handler.
    static void commonFailureWithFailure(const HVError& error, const HVRequestFailureBlock& handler);

    // The address of a platform web page under the API's base: an agreement
    // page ("v1/Agreement/index?type=userPrivacy" and its kin) for the game.
    static std::string agreementUrl(const std::string& agreementPath);
    // The group-creation rule page.
    static std::string groupCreateRuleUrl();
    // The trade pages of the platform's web host, for the user. The
    // trade id is one query value: "&", "=", "#" or "+" in it add no
    // parameter.
    static std::string tradeListUrl(const std::string& userId);
    static std::string tradeDetailUrl(const std::string& tradeId, const std::string& userId);
    // The lower-case MD5 of the platform key followed by the user id, which
    // the web pages take as the user's token.
    static std::string pageToken(const std::string& userId);

#define HV_DECLARE_REQUEST(subject, path, body)                                                                  \
    static HVRequestTask request##subject##WithParameters(const HVParameters& parameters,                       \
        HVRequestSuccessBlock success = nullptr, HVRequestFailureBlock failure = nullptr);
    HV_PLATFORM_ENDPOINTS(HV_DECLARE_REQUEST)
#undef HV_DECLARE_REQUEST
};
