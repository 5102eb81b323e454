#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The IM user profile fields the SDK reads and writes.
struct ImUserFullInfo {
    std::string userID;
    std::optional<std::string> selfSignature; // unset: left as it is
    std::optional<std::string> faceURL;
    std::optional<std::string> nickName;
    std::map<std::string, std::string> customInfo;
};

// A received IM message as far as the SDK examines it: the sender, the kind
// of its element (2: custom) and, for a custom element, its data.
struct ImMessage {
    static constexpr int kElemTypeCustom = 2;
    std::string sender;
    int elemType = 0;
    std::optional<std::string> customData;
};

// What ImKitEntry needs of the IM SDK. The IM SDK's client implements it;
// its blocks may arrive on any thread (ImKitEntry moves them to the main
// queue). A null block is skipped.
class ImKitService {
public:
    using Success = std::function<void()>;
    using Failure = std::function<void(int code, const std::string& desc)>;
    using ProfilesSuccess = std::function<void(const std::vector<ImUserFullInfo>& profiles)>;

    virtual ~ImKitService() = default;
    virtual void initSDK(int32_t appId, int logLevel) = 0;
    virtual void login(const std::string& userId, const std::string& userSig, Success succ, Failure fail) = 0;
    virtual void logout(Success succ, Failure fail) = 0;
    virtual void getUsersInfo(const std::vector<std::string>& userIds, ProfilesSuccess succ, Failure fail) = 0;
    virtual void setSelfInfo(const ImUserFullInfo& info, Success succ, Failure fail) = 0;
};
